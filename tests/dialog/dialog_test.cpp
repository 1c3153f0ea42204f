// The settings dialog as the host and the user meet it: made hidden by
// LoadEffect, clicked, moved by the host's channel changes, and outlived by
// or outliving its object. Real windows; needs a display.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/dialog_world.h"
#include "tests/support/frames.h"

namespace {

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

std::string DescribeRect(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

struct Geometry {
  RECT window;  // screen coordinates, frame included
  RECT label;   // the label in the dialog's client coordinates
};

Geometry Measure(HWND dialog) {
  Geometry g{};
  GetWindowRect(dialog, &g.window);
  GetWindowRect(GetDlgItem(dialog, IDC_PROCESSING_LABEL), &g.label);
  MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&g.label), 2);
  return g;
}

INT_PTR CALLBACK LeaveAsIs(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A dialog made from the DLL's own template by a procedure that changes
// nothing: what the template alone gives.
HWND PlainDialog(HMODULE module, HWND owner) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDD_SETTINGS), MAKEINTRESOURCEA(5));
  EXPECT_NE(found, nullptr) << "template 101 not in the DLL";
  if (found == nullptr) return nullptr;
  const auto* bytes = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module, found)));
  HWND dialog = CreateDialogIndirectParamA(module, bytes, owner, LeaveAsIs, 0);
  EXPECT_NE(dialog, nullptr) << "CreateDialogIndirectParam failed, error " << GetLastError();
  return dialog;
}

Geometry MeasureTemplate(HMODULE module, HWND owner) {
  HWND dialog = PlainDialog(module, owner);
  if (dialog == nullptr) return {};
  const Geometry g = Measure(dialog);
  DestroyWindow(dialog);
  return g;
}

// --- Creation ------------------------------------------------------------

class DialogCreation : public AtEveryAlignment {
 protected:
  FakeHost host;
  PluginLibrary plugin{host};
  HostWindow parent;
};
VX_AT_EVERY_ALIGNMENT(DialogCreation);

TEST_P(DialogCreation, HiddenOwnedByTheParentWithRedChecked) {
  ASSERT_NE(parent.handle(), nullptr);
  Effect effect = plugin.LoadEffect(0, parent.handle());
  const HWND dialog = effect.dialog();
  ASSERT_TRUE(IsWindow(dialog)) << "dialogWindow " << dialog << " is not a window";
  EXPECT_EQ(reinterpret_cast<HWND>(effect.Call(SlotGetWindow)), dialog);
  EXPECT_EQ(GetWindowLongA(dialog, GWL_STYLE) & WS_VISIBLE, 0) << "the dialog is shown";
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), parent.handle()) << "owner";
  EXPECT_EQ(GetWindowThreadProcessId(dialog, nullptr), GetCurrentThreadId())
      << "the dialog belongs to another thread than LoadEffect's";
  EXPECT_EQ(GetWindowLongPtrA(dialog, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(effect.object()))
      << "user data does not hold the object";
  EXPECT_EQ(WindowText(dialog), "Dialog");
  EXPECT_EQ(Checked(dialog), OnlyChecked(0)) << "check states red, green, blue";

  const HWND label = GetDlgItem(dialog, IDC_PROCESSING_LABEL);
  ASSERT_NE(label, nullptr) << "no control 1004";
  EXPECT_NE(GetWindowLongA(label, GWL_STYLE) & WS_VISIBLE, 0) << "the label is not shown";
  EXPECT_EQ(WindowText(label), "SSE Processing Enabled");
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{}) << "creating the dialog sent messages";
  effect.Destroy(1);
}

TEST_P(DialogCreation, TwelvePixelsTallerWithTheLabelAboveTheOldBottom) {
  const Geometry plain = MeasureTemplate(plugin.module(), parent.handle());
  const LONG h = Height(plain.window);
  ASSERT_GT(h, 30) << "template dialog " << DescribeRect(plain.window);
  Effect effect = plugin.LoadEffect(0, parent.handle());
  ASSERT_TRUE(IsWindow(effect.dialog()));
  const Geometry grown = Measure(effect.dialog());

  EXPECT_EQ(Height(grown.window), h + 12) << "template gives " << DescribeRect(plain.window)
                                          << ", the effect's is " << DescribeRect(grown.window);
  EXPECT_EQ(Width(grown.window), Width(plain.window)) << "width changed";
  EXPECT_EQ(grown.window.left, plain.window.left) << "moved";
  EXPECT_EQ(grown.window.top, plain.window.top) << "moved";
  EXPECT_EQ(grown.label.left, 10) << "label at " << DescribeRect(grown.label);
  EXPECT_EQ(grown.label.top, h - 30) << "label at " << DescribeRect(grown.label) << ", H = " << h;
  EXPECT_EQ(Width(grown.label), Width(plain.label)) << "label resized";
  EXPECT_EQ(Height(grown.label), Height(plain.label)) << "label resized";
  effect.Destroy(1);
}

// --- Clicks ------------------------------------------------------------------

class DialogClicks : public ::testing::Test {
 protected:
  void SetUp() override {
    effect = plugin.LoadEffect(0, parent.handle());
    dialog = effect.dialog();
    ASSERT_TRUE(IsWindow(dialog)) << "no dialog";
  }
  void TearDown() override { effect.Destroy(1); }
  void StartFrom(int32_t channel) {
    effect.SetChannel(channel);
    ASSERT_EQ(effect.channel(), channel);
    ASSERT_EQ(Checked(dialog), OnlyChecked(channel));
    host.Clear();
  }
  FakeHost host;
  PluginLibrary plugin{host};
  HostWindow parent;
  Effect effect{nullptr};
  HWND dialog = nullptr;
};

TEST_F(DialogClicks, BlueWhileRedSendsTheSequence) {
  Click(dialog, IDC_BLUE_CHANNEL);
  const auto messages = host.Messages();
  ASSERT_EQ(CodesOf(messages), kChangeSequence) << "came " << Describe(CodesOf(messages));
  const int32_t expected[3][3] = {{0, 0, 0}, {0, 0, 2}, {1, 0, 2}};  // a, b, channel meanwhile
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(messages[i].a, expected[i][0]) << "a of " << messages[i].code;
    EXPECT_EQ(messages[i].b, expected[i][1]) << "b of " << messages[i].code;
    EXPECT_EQ(messages[i].channelDuringCall, expected[i][2])
        << "channel during " << messages[i].code;
    EXPECT_EQ(messages[i].effect, effect.object()) << "message " << messages[i].code;
    EXPECT_EQ(messages[i].thread, GetCurrentThreadId()) << "message " << messages[i].code;
  }
  EXPECT_EQ(effect.channel(), 2);
  EXPECT_EQ(Checked(dialog), OnlyChecked(2));
}

TEST_F(DialogClicks, EveryButtonFromEveryChannel) {
  for (int32_t from : {0, 1, 2}) {
    for (int32_t to : {0, 1, 2}) {
      StartFrom(from);
      Click(dialog, IDC_RED_CHANNEL + to);
      const auto expected = from == to ? std::vector<int32_t>{} : kChangeSequence;
      EXPECT_EQ(host.Codes(), expected)
          << from << " -> " << to << ": came " << Describe(host.Codes());
      EXPECT_EQ(effect.channel(), to) << from << " -> " << to;
      EXPECT_EQ(Checked(dialog), OnlyChecked(to)) << from << " -> " << to;
    }
  }
}

// Enter, Esc and the close box become IDOK and IDCANCEL; the dialog neither
// ends nor hides itself, and the host hears nothing.
TEST_F(DialogClicks, EnterEscAndCloseLeaveTheDialogAlone) {
  ShowWindow(dialog, SW_SHOWNA);
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
  } cases[] = {
      {"Enter", WM_KEYDOWN, VK_RETURN},
      {"Esc", WM_KEYDOWN, VK_ESCAPE},
  };
  for (const Case& c : cases) {
    MSG key{GetDlgItem(dialog, IDC_GREEN_CHANNEL), c.message, c.wParam, 0, 0, {0, 0}};
    IsDialogMessageA(dialog, &key);
    EXPECT_TRUE(IsWindow(dialog)) << c.what << " destroyed the dialog";
    EXPECT_TRUE(IsWindowVisible(dialog)) << c.what << " hid the dialog";
  }
  SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  SendMessageA(dialog, WM_CLOSE, 0, 0);
  SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(IsWindow(dialog)) << "closing destroyed the dialog";
  EXPECT_TRUE(IsWindowVisible(dialog)) << "closing hid the dialog";
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{}) << "came " << Describe(host.Codes());
  EXPECT_EQ(effect.channel(), 0);
  EXPECT_EQ(Checked(dialog), OnlyChecked(0));
}

// --- The dialog procedure, called as the system calls it ----------------

class DialogProcedure : public AtEveryAlignment {
 protected:
  void SetUp() override {
    AtEveryAlignment::SetUp();
    effect = plugin.LoadEffect(0, parent.handle());
    dialog = effect.dialog();
    ASSERT_TRUE(IsWindow(dialog)) << "no dialog";
    ASSERT_NE(GetWindowLongPtrA(dialog, DWLP_DLGPROC), 0);
    // Green, so that a command for red or blue would change something.
    effect.SetChannel(1);
    host.Clear();
  }
  void TearDown() override {
    effect.Destroy(1);
    AtEveryAlignment::TearDown();
  }
  LPARAM Control(int id) const { return reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)); }
  FakeHost host;
  PluginLibrary plugin{host};
  HostWindow parent;
  Effect effect{nullptr};
  HWND dialog = nullptr;
};
VX_AT_EVERY_ALIGNMENT(DialogProcedure);

// WM_INITDIALOG handed to a plain dialog of the same template: it does the
// effect's set-up there too, and asks the system to place no focus.
TEST_P(DialogProcedure, InitDialogSetsUpAndReturnsFalse) {
  const HWND plain = PlainDialog(plugin.module(), parent.handle());
  ASSERT_NE(plain, nullptr);
  const Geometry before = Measure(plain);
  EXPECT_EQ(
      CallDialogProc(plain, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(effect.object()), dialog),
      0u)
      << "WM_INITDIALOG did not return FALSE";
  const Geometry after = Measure(plain);
  EXPECT_EQ(GetWindowLongPtrA(plain, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(effect.object()));
  EXPECT_EQ(Checked(plain), OnlyChecked(0));
  EXPECT_EQ(Height(after.window), Height(before.window) + 12);
  EXPECT_EQ(after.label.top, Height(before.window) - 30);
  EXPECT_EQ(WindowText(GetDlgItem(plain, IDC_PROCESSING_LABEL)), "SSE Processing Enabled");
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{}) << "came " << Describe(host.Codes());
  DestroyWindow(plain);
}

// The buttons are automatic: the command itself leaves the check marks.
TEST_P(DialogProcedure, ClickCommandChangesTheChannelOnly) {
  EXPECT_EQ(CallDialogProc(dialog, WM_COMMAND, MAKEWPARAM(IDC_BLUE_CHANNEL, BN_CLICKED),
                           Control(IDC_BLUE_CHANNEL)),
            1u);
  EXPECT_EQ(host.Codes(), kChangeSequence) << "came " << Describe(host.Codes());
  EXPECT_EQ(effect.channel(), 2);
  EXPECT_EQ(Checked(dialog), OnlyChecked(1)) << "the command moved the check marks";
}

TEST_P(DialogProcedure, IgnoredCommandsReturnTrueAndSendNothing) {
  struct Case {
    const char* what;
    WORD id;
    WORD code;
    int control;  // 0: null control window
  } cases[] = {
      {"BN_PAINT on blue", IDC_BLUE_CHANNEL, 1, IDC_BLUE_CHANNEL},
      {"BN_DOUBLECLICKED on red", IDC_RED_CHANNEL, BN_DOUBLECLICKED, IDC_RED_CHANNEL},
      {"BN_SETFOCUS on blue", IDC_BLUE_CHANNEL, BN_SETFOCUS, IDC_BLUE_CHANNEL},
      {"code 0xFFFF on red", IDC_RED_CHANNEL, 0xFFFF, IDC_RED_CHANNEL},
      {"menu command for blue", IDC_BLUE_CHANNEL, 0, 0},
      {"accelerator for red", IDC_RED_CHANNEL, 1, 0},
      {"IDOK", IDOK, 0, IDC_RED_CHANNEL},
      {"IDCANCEL", IDCANCEL, 0, IDC_RED_CHANNEL},
      {"the label", IDC_PROCESSING_LABEL, 0, IDC_PROCESSING_LABEL},
      {"the group frame", 0xFFFF, 0, IDC_RED_CHANNEL},
      {"id 1000", 1000, 0, IDC_RED_CHANNEL},
      {"id 0", 0, 0, IDC_RED_CHANNEL},
  };
  for (const Case& c : cases) {
    const LPARAM control = c.control == 0 ? 0 : Control(c.control);
    EXPECT_EQ(CallDialogProc(dialog, WM_COMMAND, MAKEWPARAM(c.id, c.code), control), 1u)
        << c.what << " did not return TRUE";
    EXPECT_EQ(host.Codes(), std::vector<int32_t>{})
        << c.what << ": came " << Describe(host.Codes());
    EXPECT_EQ(effect.channel(), 1) << c.what;
    EXPECT_EQ(Checked(dialog), OnlyChecked(1)) << c.what;
    host.Clear();
  }
}

// Arguments shaped like a click on blue, under other messages.
TEST_P(DialogProcedure, OtherMessagesReturnFalseAndSendNothing) {
  NMHDR notify{GetDlgItem(dialog, IDC_BLUE_CHANNEL), IDC_BLUE_CHANNEL, BN_CLICKED};
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  } cases[] = {
      {"WM_TIMER", WM_TIMER, IDC_BLUE_CHANNEL, 0},
      {"WM_USER", WM_USER, MAKEWPARAM(IDC_BLUE_CHANNEL, BN_CLICKED), Control(IDC_BLUE_CHANNEL)},
      {"WM_APP", WM_APP, MAKEWPARAM(IDC_BLUE_CHANNEL, BN_CLICKED), Control(IDC_BLUE_CHANNEL)},
      {"WM_NOTIFY", WM_NOTIFY, IDC_BLUE_CHANNEL, reinterpret_cast<LPARAM>(&notify)},
      {"WM_SYSCOMMAND", WM_SYSCOMMAND, MAKEWPARAM(IDC_BLUE_CHANNEL, BN_CLICKED),
       Control(IDC_BLUE_CHANNEL)},
      {"WM_CLOSE", WM_CLOSE, 0, 0},
      {"WM_NULL", WM_NULL, MAKEWPARAM(IDC_BLUE_CHANNEL, BN_CLICKED), Control(IDC_BLUE_CHANNEL)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CallDialogProc(dialog, c.message, c.wParam, c.lParam), 0u) << c.what;
    EXPECT_EQ(host.Codes(), std::vector<int32_t>{})
        << c.what << ": came " << Describe(host.Codes());
    EXPECT_EQ(effect.channel(), 1) << c.what;
    host.Clear();
  }
  EXPECT_TRUE(IsWindow(dialog));
}

// --- The host moves the check marks -----------------------------------------

class HostChanges : public DialogProcedure {};
VX_AT_EVERY_ALIGNMENT(HostChanges);

TEST_P(HostChanges, SetParameterChecksOnlyTheNewChannel) {
  for (int32_t from : {0, 1, 2}) {
    for (int32_t to : {0, 1, 2}) {
      effect.SetChannel(from);
      ASSERT_EQ(Checked(dialog), OnlyChecked(from)) << "set to " << from;
      effect.SetChannel(to);
      EXPECT_EQ(Checked(dialog), OnlyChecked(to)) << from << " -> " << to;
    }
  }
}

TEST_P(HostChanges, LoadStateChecksTheRestoredChannel) {
  struct Case {
    int32_t start;
    std::optional<int32_t> written;  // none: the host has nothing saved
    int32_t after;
  } cases[] = {
      {2, std::nullopt, 0}, {1, std::nullopt, 0}, {0, 2, 2}, {2, 1, 1}, {1, 3, 1},
      {2, -1, 2},           {1, INT32_MIN, 1},
  };
  for (const Case& c : cases) {
    effect.SetChannel(c.start);
    host.stateToRestore = c.written;
    effect.Call(SlotLoadState);
    host.stateToRestore.reset();
    const std::string what = "from " + std::to_string(c.start) + " restoring " +
                             (c.written ? std::to_string(*c.written) : "nothing");
    EXPECT_EQ(effect.channel(), c.after) << what;
    EXPECT_EQ(Checked(dialog), OnlyChecked(c.after)) << what;
  }
}

// With every mark cleared by hand, any change would show; a refused or
// equal value must leave them so.
TEST_P(HostChanges, RefusedOrEqualValuesLeaveTheButtonsAlone) {
  for (int id : {IDC_RED_CHANNEL, IDC_GREEN_CHANNEL, IDC_BLUE_CHANNEL})
    CheckDlgButton(dialog, id, BST_UNCHECKED);
  const std::vector<UINT> cleared(3, BST_UNCHECKED);
  for (int32_t v : {1, 3, -1, INT32_MIN}) {
    effect.SetChannel(v);
    EXPECT_EQ(Checked(dialog), cleared) << "SetParameter " << v;
  }
  int32_t red = 0;
  effect.Call(SlotSetParameter, {Word(kChannelParameterId + 1), Word(&red), 0});
  EXPECT_EQ(Checked(dialog), cleared) << "SetParameter with id 2";
  for (int32_t v : {1, 3, -1}) {
    host.stateToRestore = v;
    effect.Call(SlotLoadState);
    EXPECT_EQ(Checked(dialog), cleared) << "LoadState " << v;
  }
  host.stateToRestore.reset();
  EXPECT_EQ(effect.channel(), 1);
}

// --- Lifetimes ---------------------------------------------------------------

class DialogLifetime : public ::testing::Test {
 protected:
  FakeHost host;
  PluginLibrary plugin{host};
  HostWindow parent;
};

TEST_F(DialogLifetime, TwoObjectsKeepTheirOwnDialogsAndChannels) {
  Effect first = plugin.LoadEffect(1, parent.handle());
  Effect second = plugin.LoadEffect(2, parent.handle());
  ASSERT_TRUE(IsWindow(first.dialog()));
  ASSERT_TRUE(IsWindow(second.dialog()));
  ASSERT_NE(first.dialog(), second.dialog());

  first.SetChannel(2);
  EXPECT_EQ(second.channel(), 0);
  EXPECT_EQ(Checked(second.dialog()), OnlyChecked(0)) << "the other dialog moved";

  host.Clear();
  Click(second.dialog(), IDC_GREEN_CHANNEL);
  const auto messages = host.Messages();
  ASSERT_EQ(CodesOf(messages), kChangeSequence) << "came " << Describe(CodesOf(messages));
  for (const auto& m : messages) EXPECT_EQ(m.effect, second.object()) << "message " << m.code;
  EXPECT_EQ(second.channel(), 1);
  EXPECT_EQ(first.channel(), 2);
  EXPECT_EQ(Checked(first.dialog()), OnlyChecked(2));
  EXPECT_EQ(Checked(second.dialog()), OnlyChecked(1));
  first.Destroy(1);
  second.Destroy(1);
}

// A dialog left behind by its object reaches no object: neither the memory
// the destructor left allocated nor the freed one (kept memory first: a
// fault there fails cleanly, freed memory may crash).
TEST_F(DialogLifetime, ClicksAfterTheDestructorSendNothing) {
  for (uint32_t flags : {0u, 1u}) {
    Effect effect = plugin.LoadEffect(0, parent.handle());
    const HWND dialog = effect.dialog();
    ASSERT_TRUE(IsWindow(dialog));
    effect.Destroy(flags);
    host.Clear();
    for (int id : {IDC_GREEN_CHANNEL, IDC_BLUE_CHANNEL, IDC_RED_CHANNEL}) {
      Click(dialog, id);
      if (IsWindow(dialog)) {
        EXPECT_EQ(CallDialogProc(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id))),
                  1u)
            << "flags " << flags << " id " << id;
      }
    }
    EXPECT_EQ(host.Codes(), std::vector<int32_t>{})
        << "flags " << flags << ": came " << Describe(host.Codes());
    if (flags == 0) {
      EXPECT_EQ(effect.channel(), 0) << "the destroyed object was written";
    }
  }
}

// The allocator may hand the freed block to the next object; the old dialog
// must not act on it.
TEST_F(DialogLifetime, AnOldDialogDoesNotReachTheNextObject) {
  Effect old = plugin.LoadEffect(0, parent.handle());
  const HWND oldDialog = old.dialog();
  ASSERT_TRUE(IsWindow(oldDialog));
  old.Destroy(1);
  Effect next = plugin.LoadEffect(0, parent.handle());
  host.Clear();
  Click(oldDialog, IDC_BLUE_CHANNEL);
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{})
      << "came " << Describe(host.Codes())
      << (next.object() == old.object() ? " (the next object took the old one's memory)" : "");
  EXPECT_EQ(next.channel(), 0);
  EXPECT_EQ(Checked(next.dialog()), OnlyChecked(0));
  next.Destroy(1);
}

// After its window is gone every operation still works; the button update
// acts on no window.
void ExpectWorkingWithoutItsDialog(FakeHost& host, const Effect& effect, const char* what) {
  host.Clear();
  effect.SetChannel(2);
  EXPECT_EQ(host.Codes(), kChangeSequence)
      << what << ": SetParameter sent " << Describe(host.Codes());
  EXPECT_EQ(effect.channel(), 2) << what;
  host.Clear();
  host.stateToRestore = 1;
  effect.Call(SlotLoadState);
  host.stateToRestore.reset();
  EXPECT_EQ(host.Codes(), ThenChange({MessageLoadState})) << what << ": LoadState";
  EXPECT_EQ(effect.channel(), 1) << what;
  Frame input(4, 2, 3, 12, 0xFF);
  Frame output(4, 2, 3, 12, 0x00);
  EXPECT_EQ(effect.Process(input.descriptor(), output.descriptor()), 1) << what;
  for (size_t i = 0; i < output.size(); ++i) {
    ASSERT_EQ(output.data()[i], i % 3 == 1 ? 0xFF : 0) << what << ": green frame byte " << i;
  }
}

TEST_F(DialogLifetime, ObjectsOutliveTheParentWindow) {
  Effect first = plugin.LoadEffect(0, parent.handle());
  Effect second = plugin.LoadEffect(0, parent.handle());
  const HWND dialogs[2] = {first.dialog(), second.dialog()};
  ASSERT_TRUE(IsWindow(dialogs[0]) && IsWindow(dialogs[1]));
  DestroyWindow(parent.handle());
  EXPECT_FALSE(IsWindow(dialogs[0])) << "the owner went, its dialog stayed";
  EXPECT_FALSE(IsWindow(dialogs[1])) << "the owner went, its dialog stayed";
  ExpectWorkingWithoutItsDialog(host, first, "first");
  ExpectWorkingWithoutItsDialog(host, second, "second");
  first.Destroy(1);
  second.Destroy(1);
}

TEST_F(DialogLifetime, HostDestroysTheDialogFirst) {
  Effect effect = plugin.LoadEffect(0, parent.handle());
  ASSERT_TRUE(IsWindow(effect.dialog()));
  DestroyWindow(effect.dialog());
  ExpectWorkingWithoutItsDialog(host, effect, "dialog destroyed");
  effect.Destroy(1);
}

}  // namespace
