// Shotcut lists the filter through this file; ui.qml is its panel. The icon
// is the filter's own output (scripts/shotcut-icon.sh).
import QtQuick 2.0
import org.shotcut.qml 1.0

Metadata {
    type: Metadata.Filter
    // What Shotcut writes into projects as shotcut:filter to find this file again.
    objectName: 'vexelchroma'
    name: qsTr("Vexelchroma")
    keywords: qsTr('colour color channel red green blue keep', 'search keywords for the Vexelchroma video filter') + ' vexelchroma'
    mlt_service: 'frei0r.vexelchroma'
    qml: 'ui.qml'
    icon: 'icon.png'
}
