// The panel: the channel to keep as three radio buttons, as in the Windows
// dialog, under Shotcut's preset bar. The plug-in reads 0, 0.5 and 1 as red,
// green and blue; any other value goes to the nearest of the three, so the
// nearest button is the one checked.
import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Shotcut.Controls 1.0 as Shotcut

Item {
    property string channelParam: 'channel'
    property double channelDefault: 0

    function setControls() {
        var value = filter.getDouble(channelParam);
        if (!(value >= 0.25))
            redButton.checked = true;
        else if (value < 0.75)
            greenButton.checked = true;
        else
            blueButton.checked = true;
    }

    width: 350
    height: 100
    Component.onCompleted: {
        if (filter.isNew) {
            filter.set(channelParam, channelDefault);
            filter.savePreset([channelParam]);
        }
        setControls();
    }

    GridLayout {
        anchors.fill: parent
        anchors.margins: 8
        columns: 2

        Label {
            text: qsTr('Preset')
            Layout.alignment: Qt.AlignRight
        }

        Shotcut.Preset {
            id: preset

            parameters: [channelParam]
            onPresetSelected: setControls()
        }

        Label {
            text: qsTr('Keep', 'the colour channel the Vexelchroma filter keeps')
            Layout.alignment: Qt.AlignRight
        }

        RowLayout {
            ButtonGroup {
                id: channelGroup
            }

            RadioButton {
                id: redButton

                objectName: 'vexelchromaRed'
                text: qsTr('Red')
                ButtonGroup.group: channelGroup
                onClicked: filter.set(channelParam, 0)
            }

            RadioButton {
                id: greenButton

                objectName: 'vexelchromaGreen'
                text: qsTr('Green')
                ButtonGroup.group: channelGroup
                onClicked: filter.set(channelParam, 0.5)
            }

            RadioButton {
                id: blueButton

                objectName: 'vexelchromaBlue'
                text: qsTr('Blue')
                ButtonGroup.group: channelGroup
                onClicked: filter.set(channelParam, 1)
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }

    Connections {
        function onChanged() {
            setControls();
        }

        target: filter
    }
}
