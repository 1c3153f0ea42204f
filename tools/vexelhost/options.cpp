#include "tools/vexelhost/options.h"

#include <cctype>

#include "tools/vexelhost/frames.h"
#include "tools/vexelhost/utf16.h"

const char kUsage[] =
    "Usage: vexelhost [OPTIONS] INPUT OUTPUT\n"
    "Runs a video-effect plug-in DLL on 24-bit BMP files or raw bgr24 frames, the way\n"
    "its host application does.\n"
    "\n"
    "  INPUT, OUTPUT     24-bit uncompressed BMP files; with --size, raw bgr24 frames\n"
    "                    (tightly packed rows), '-' for stdin or stdout\n"
    "  --size WxH        frame size of raw input and output\n"
    "  --channel NAME    channel to keep, one of the names the plug-in registers\n"
    "                    (red, green, blue; any letter case)\n"
    "  --plugin PATH     plug-in DLL (default: Vexelchroma.dll beside vexelhost.exe)\n"
    "  --state FILE      restore the plug-in's saved state from FILE if it exists,\n"
    "                    save it there at the end\n"
    "  --dialog          show the plug-in's settings window first; processing starts\n"
    "                    with the channel chosen there once it is closed\n"
    "  --trace           print every call into the plug-in and every message it sends\n"
    "                    back on stderr\n"
    "  --help, --version\n"
    "\n"
    "Every value is checked where it stands; of a repeated option the last counts.\n"
    "\n"
    "Exit status: 0 done, 2 bad command line or channel, 3 plug-in problem,\n"
    "4 bad or unreadable input or state file, 5 output not written,\n"
    "6 output written but the state file not saved.\n"
    "\n"
    "Example:\n"
    "  ffmpeg -i clip.mp4 -f rawvideo -pix_fmt bgr24 - |\n"
    "    vexelhost --size 640x360 --channel green - - |\n"
    "    ffmpeg -f rawvideo -pix_fmt bgr24 -s 640x360 -i - out.mp4\n";

namespace {

bool ParseNumber(const std::u16string& text, int64_t* value) {
  if (text.empty() || text.size() > 10) return false;
  int64_t v = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  *value = v;
  return true;
}

// An argument as the user typed it, quoted for a message.
std::string Quoted(const std::u16string& text) { return "'" + Utf8(text) + "'"; }

}  // namespace

bool ParseSize(const std::u16string& text, int64_t* width, int64_t* height) {
  const size_t x = text.find_first_of(u"xX");
  if (x == std::u16string::npos) return false;
  return ParseNumber(text.substr(0, x), width) && ParseNumber(text.substr(x + 1), height);
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool ParseOptions(const std::vector<std::u16string>& args, Options* options, std::string* problem) {
  std::vector<std::u16string> operands;
  bool onlyOperands = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::u16string& whole = args[i];
    if (onlyOperands || whole.size() < 2 || whole[0] != u'-') {
      operands.push_back(whole);
      continue;
    }
    if (whole == u"--") {
      onlyOperands = true;
      continue;
    }
    const size_t eq = whole.find(u'=');
    const bool inlineValue = eq != std::u16string::npos;
    const std::u16string written = whole.substr(0, eq);
    // Option names are ASCII; anything else is no option of ours.
    std::string arg;
    if (whole[1] != u'-' || !AsAscii(written, &arg)) {
      *problem = "unknown option " + Quoted(whole[1] != u'-' ? whole : written);
      return false;
    }
    if (arg == "--trace" || arg == "--dialog" || arg == "--help" || arg == "--version") {
      if (inlineValue) {
        *problem = "option '" + arg + "' takes no value";
        return false;
      }
      if (arg == "--trace") options->trace = true;
      if (arg == "--dialog") options->dialog = true;
      if (arg == "--help") options->help = true;
      if (arg == "--version") options->version = true;
      continue;
    }
    if (arg != "--plugin" && arg != "--channel" && arg != "--state" && arg != "--size") {
      *problem = "unknown option '" + arg + "'";
      return false;
    }
    std::u16string value;
    if (inlineValue) {
      value = whole.substr(eq + 1);
    } else {
      if (i + 1 >= args.size()) {
        *problem = "option '" + arg + "' needs a value";
        return false;
      }
      value = args[++i];
    }
    if (value.empty()) {
      *problem = "option '" + arg + "' needs a non-empty value";
      return false;
    }
    if (arg == "--plugin") options->plugin = value;
    if (arg == "--state") options->state = value;
    if (arg == "--channel") {
      // Only the ASCII letters: a look-alike from another script or the
      // fullwidth forms must not pass for a channel.
      std::string name;
      if (!AsAscii(value, &name)) {
        *problem = "--channel " + Quoted(value) + ": a channel name is ASCII letters, e.g. green";
        return false;
      }
      options->channels.push_back(name);
    }
    if (arg == "--size") {
      int64_t w = 0;
      int64_t h = 0;
      if (!ParseSize(value, &w, &h)) {
        *problem = "--size " + Quoted(value) + ": expected WIDTHxHEIGHT, e.g. 640x360";
        return false;
      }
      FrameGeometry g;
      std::string why;
      if (!MakeGeometry(w, h, &g, &why)) {
        *problem = "--size " + Utf8(value) + ": " + why;
        return false;
      }
      options->raw = true;
      options->width = g.width;
      options->height = g.height;
    }
  }
  if (options->help || options->version) return true;
  if (operands.size() != 2) {
    *problem = operands.size() < 2 ? "expected INPUT and OUTPUT"
                                   : "too many operands: expected INPUT and OUTPUT";
    return false;
  }
  options->input = operands[0];
  options->output = operands[1];
  if (!options->raw && (options->input == u"-" || options->output == u"-")) {
    *problem = "'-' reads or writes raw bgr24 frames and needs --size WxH";
    return false;
  }
  return true;
}
