"""Drives the real Pitivi from inside, as a plugin, for tests/editors/pitivi.sh.

Once the main window is up: a blank project, the clip $VX_CLIP on its first
layer, the effect frei0r-filter-vexelchroma on the clip, and the clip selected
on the timeline, so that Pitivi builds the effect's panel in the clip's
properties. Then the panel's radio buttons, found in the window by their
names in the panel's file, are clicked one by one, and the effect's channel
read after each; and the channel set on the effect must check its button.
Each step waits for its condition, up to a limit. What it found goes to
$VX_RESULTS as lines of "key value"; then Pitivi ends without asking to save.
"""
import os
import time

from gi.repository import GES
from gi.repository import GLib
from gi.repository import GObject
from gi.repository import Gst
from gi.repository import Gtk
from gi.repository import Peas

from pitivi.utils import custom_effect_widgets
from pitivi.utils.timeline import SELECT

ELEMENT = "frei0r-filter-vexelchroma"
BUTTONS = ("vexelchroma::red", "vexelchroma::green", "vexelchroma::blue")


def widgets_named(widget):
    """The widgets under widget by their names in the files they came from."""
    found = {}
    name = Gtk.Buildable.get_name(widget) if isinstance(widget, Gtk.Buildable) else None
    if name:
        found[name] = widget
    if isinstance(widget, Gtk.Container):
        for child in widget.get_children():
            found.update(widgets_named(child))
    return found


class Driver(GObject.Object, Peas.Activatable):
    object = GObject.Property(type=GObject.Object)

    def do_activate(self):
        self.app = self.object.app
        self.results = open(os.environ["VX_RESULTS"], "w", buffering=1)
        self.steps = iter(self.run())
        self.waiting = None
        self.deadline = 0
        GLib.timeout_add(100, self.tick)

    def do_deactivate(self):
        pass

    def say(self, key, value):
        self.results.write("%s %s\n" % (key, value))

    def tick(self):
        """Advances the steps: each one yields (what, condition, seconds)."""
        try:
            if self.waiting is not None:
                what, condition = self.waiting
                if not condition():
                    if time.monotonic() < self.deadline:
                        return True
                    self.say("timeout", what)
                    self.end()
                    return False
            what, condition, seconds = next(self.steps)
            self.waiting = (what, condition)
            self.deadline = time.monotonic() + seconds
        except StopIteration:
            self.end()
            return False
        except Exception as error:  # written down for the test to show
            self.say("error", repr(error).replace("\n", " "))
            self.end()
            return False
        return True

    def end(self):
        self.say("end", "")
        self.results.close()
        os._exit(0)

    def run(self):
        app = self.app
        yield "the main window", lambda: app.gui is not None, 60
        app.project_manager.new_blank_project()
        yield "a project with a layer", lambda: app.project_manager.current_project is not None and \
            app.project_manager.current_project.ges_timeline is not None and \
            app.project_manager.current_project.ges_timeline.get_layers(), 60
        project = app.project_manager.current_project
        asset = GES.UriClipAsset.request_sync(Gst.filename_to_uri(os.environ["VX_CLIP"]))
        layer = project.ges_timeline.get_layers()[0]
        clip = layer.add_asset(asset, 0, 0, Gst.SECOND, GES.TrackType.UNKNOWN)
        effect = GES.Effect.new(ELEMENT)
        clip.add(effect)
        self.say("effect", effect.get_property("bin-description"))
        self.say("customwidgets", custom_effect_widgets.CUSTOM_WIDGETS_DIR)
        app.gui.editor.timeline_ui.timeline.selection.set_selection([clip], SELECT)

        window = app.gui
        yield "the effect's panel", lambda: BUTTONS[0] in widgets_named(window), 30
        named = widgets_named(window)
        self.say("panel", " ".join(sorted(n for n in named if n.startswith("vexelchroma::"))))
        for name in BUTTONS:
            if name not in named:
                self.say("missing", name)
        buttons = [named[n] for n in BUTTONS if n in named]
        if len(buttons) != len(BUTTONS):
            return
        self.say("labels", ",".join(b.get_label() for b in buttons))
        self.say("start", "%s %s" % (effect.get_child_property("channel")[1],
                                     ",".join(n for n, b in zip(BUTTONS, buttons) if b.get_active())))
        # Clicked as a user would, one after another; each sets the channel.
        for name in ("vexelchroma::green", "vexelchroma::blue", "vexelchroma::red"):
            named[name].clicked()
            yield "the channel after " + name, lambda: True, 1
            self.say("clicked", "%s %s" % (name, effect.get_child_property("channel")[1]))
        # The other way: the channel set elsewhere (undo, a project) shows.
        for value in (1.0, 0.5):
            effect.set_child_property("channel", value)
            yield "the buttons after %s" % value, lambda: True, 1
            self.say("set", "%s %s" % (value, ",".join(n for n, b in zip(BUTTONS, buttons)
                                                      if b.get_active())))
