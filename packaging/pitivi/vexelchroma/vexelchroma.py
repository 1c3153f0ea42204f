"""The Vexelchroma effect's panel in Pitivi: its radio buttons set the channel.

Pitivi builds the panel of an element from customwidgets/ELEMENT.ui, and links
the spin buttons, entries, scales and switches in it to the element's
properties; radio buttons it builds but leaves alone. This plugin links the
three buttons of frei0r-filter-vexelchroma.ui to the property "channel", both
ways, each choice an undoable change as Pitivi's own are.
"""
import sys

from gi.repository import GObject
from gi.repository import Peas

from pitivi.utils import custom_effect_widgets

ELEMENT = "frei0r-filter-vexelchroma"
# The buttons in the panel, in order, and the value the filter reads as
# each one's channel.
CHOICES = (("vexelchroma::red", 0.0), ("vexelchroma::green", 0.5), ("vexelchroma::blue", 1.0))


def choice_of(value):
    """The index of the button for value: the filter takes the nearest of
    0, 0.5 and 1, halfway going up, and anything else as red."""
    if not value >= 0.25:
        return 0
    return 1 if value < 0.75 else 2


class VexelchromaPanel(GObject.Object, Peas.Activatable):
    """Links the panel's buttons whenever Pitivi builds it."""

    object = GObject.Property(type=GObject.Object)

    def __init__(self):
        GObject.Object.__init__(self)
        self._setup_from_ui_file = None

    def do_activate(self):
        app = self.object.app
        original = custom_effect_widgets.setup_from_ui_file

        def setup_from_ui_file(element_setting_widget, path):
            builder = original(element_setting_widget, path)
            element = element_setting_widget.element
            if element.get_property("bin-description") == ELEMENT:
                link(app, builder, element)
            return builder

        self._setup_from_ui_file = original
        custom_effect_widgets.setup_from_ui_file = setup_from_ui_file

    def do_deactivate(self):
        if self._setup_from_ui_file:
            custom_effect_widgets.setup_from_ui_file = self._setup_from_ui_file
            self._setup_from_ui_file = None


def link(app, builder, element):
    """Links the buttons of the panel in builder to element's channel."""
    buttons = [builder.get_object(name) for name, _ in CHOICES]
    if None in buttons:
        missing = [name for (name, _), button in zip(CHOICES, buttons) if button is None]
        sys.stderr.write("vexelchroma: the panel has no %s\n" % ", ".join(missing))
        return
    showing = []

    def show(*unused_args):
        found, value = element.get_child_property("channel")
        if not found:
            return
        showing.append(True)
        try:
            buttons[choice_of(value)].set_active(True)
        finally:
            showing.pop()

    def toggled(button, value):
        if showing or not button.get_active():
            return
        from pitivi.undo.timeline import CommitTimelineFinalizingAction
        pipeline = app.project_manager.current_project.pipeline
        with app.action_log.started("Effect property change",
                                    finalizing_action=CommitTimelineFinalizingAction(pipeline),
                                    toplevel=True):
            element.set_child_property("channel", value)

    def deep_notify(unused_element, unused_object, pspec):
        if pspec.name == "channel":
            show()

    for button, (_, value) in zip(buttons, CHOICES):
        button.connect("toggled", toggled, value)
    element.connect("deep-notify", deep_notify)
    show()
