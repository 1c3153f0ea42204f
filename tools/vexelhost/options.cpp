#include "tools/vexelhost/options.h"

#include <cctype>

#include "tools/vexelhost/frames.h"
#include "tools/vexelhost/utf16.h"

namespace {

// The usage text around the options' rows.
const char kUsageHead[] =
    "Usage: vexelhost [OPTIONS] INPUT OUTPUT\n"
    "Runs a video-effect plug-in DLL on 24-bit BMP files or raw bgr24 frames, the way\n"
    "its host application does.\n"
    "\n"
    "  INPUT, OUTPUT     24-bit uncompressed BMP files; with --size, raw bgr24 frames\n"
    "                    (tightly packed rows), '-' for stdin or stdout\n";
const char kUsageTail[] =
    "\n"
    "Every value is checked where it stands; of a repeated option the last counts.\n"
    "\n"
    "Exit status: 0 done, 2 bad command line or channel, 3 plug-in problem,\n"
    "4 bad or unreadable input or state file, 5 output not written,\n"
    "6 state file not saved (the output written, unless it is the input).\n"
    "\n"
    "Example:\n"
    "  ffmpeg -i clip.mp4 -f rawvideo -pix_fmt bgr24 - |\n"
    "    vexelhost --size 640x360 --channel green - - |\n"
    "    ffmpeg -f rawvideo -pix_fmt bgr24 -s 640x360 -i - out.mp4\n";
constexpr size_t kHelpColumn = 20;  // where the options' lines start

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

namespace {

// A switch: set when given.
template <bool Options::*field>
bool TakeSwitch(const std::u16string&, Options* options, std::string*) {
  options->*field = true;
  return true;
}
template <bool Options::*field>
std::vector<std::u16string> GivenSwitch(const Options& options) {
  if (options.*field) return {u""};
  return {};
}

// A name, kept as the command line gave it; the last one counts.
template <std::u16string Options::*field>
bool TakeName(const std::u16string& value, Options* options, std::string*) {
  options->*field = value;
  return true;
}
template <std::u16string Options::*field>
std::vector<std::u16string> GivenName(const Options& options) {
  if ((options.*field).empty()) return {};
  return {options.*field};
}

bool TakeChannel(const std::u16string& value, Options* options, std::string* problem) {
  // Only the ASCII letters: a look-alike from another script or the
  // fullwidth forms must not pass for a channel.
  std::string name;
  if (!AsAscii(value, &name)) {
    *problem = "--channel " + Quoted(value) + ": a channel name is ASCII letters, e.g. green";
    return false;
  }
  options->channels.push_back(name);
  return true;
}
std::vector<std::u16string> GivenChannels(const Options& options) {
  std::vector<std::u16string> values;
  for (const std::string& c : options.channels) values.emplace_back(c.begin(), c.end());
  return values;
}

bool TakeSize(const std::u16string& value, Options* options, std::string* problem) {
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
  return true;
}
std::vector<std::u16string> GivenSize(const Options& options) {
  if (!options.raw) return {};
  const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
  return {std::u16string(size.begin(), size.end())};
}

const OptionRow* FindOption(const std::string& name) {
  for (const OptionRow& row : OptionTable()) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

}  // namespace

const std::vector<OptionRow>& OptionTable() {
  static const std::vector<OptionRow> rows = {
      {"--size", "WxH", "frame size of raw input and output", TakeSize, GivenSize},
      {"--channel", "NAME",
       "channel to keep, one of the names the plug-in registers\n"
       "(red, green, blue; any letter case)",
       TakeChannel, GivenChannels},
      {"--plugin", "PATH", "plug-in DLL (default: Vexelchroma.dll beside vexelhost.exe)",
       TakeName<&Options::plugin>, GivenName<&Options::plugin>},
      {"--state", "FILE",
       "restore the plug-in's saved state from FILE if it exists,\n"
       "save it there at the end",
       TakeName<&Options::state>, GivenName<&Options::state>},
      {"--dialog", nullptr,
       "show the plug-in's settings window first; processing starts\n"
       "with the channel chosen there once it is closed",
       TakeSwitch<&Options::dialog>, GivenSwitch<&Options::dialog>},
      {"--trace", nullptr,
       "print every call into the plug-in and every message it sends\n"
       "back on stderr",
       TakeSwitch<&Options::trace>, GivenSwitch<&Options::trace>},
      {"--help", nullptr, "", TakeSwitch<&Options::help>, GivenSwitch<&Options::help>},
      {"--version", nullptr, nullptr, TakeSwitch<&Options::version>,
       GivenSwitch<&Options::version>},
  };
  return rows;
}

std::string UsageText() {
  std::string text = kUsageHead;
  for (const OptionRow& row : OptionTable()) {
    if (row.help == nullptr) {
      text.insert(text.size() - 1, std::string(", ") + row.name);
      continue;
    }
    std::string line = std::string("  ") + row.name;
    if (row.value != nullptr) line += std::string(" ") + row.value;
    for (const char* help = row.help; *help != '\0';) {
      const char* end = help;
      while (*end != '\0' && *end != '\n') ++end;
      // The first line follows the option, unless the option reaches the column.
      if (line.size() + 2 > kHelpColumn) {
        text += line + "\n";
        line.clear();
      }
      line.resize(kHelpColumn, ' ');
      text += line + std::string(help, end) + "\n";
      line.clear();
      help = *end == '\n' ? end + 1 : end;
    }
    if (!line.empty()) text += line + "\n";
  }
  return text + kUsageTail;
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
    const OptionRow* row = FindOption(arg);
    if (row == nullptr) {
      *problem = "unknown option '" + arg + "'";
      return false;
    }
    std::u16string value;
    if (row->value == nullptr) {
      if (inlineValue) {
        *problem = "option '" + arg + "' takes no value";
        return false;
      }
    } else {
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
    }
    if (!row->take(value, options, problem)) return false;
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
