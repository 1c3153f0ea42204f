// The plug-in's saved state as vexelhost keeps it in a file: the 4 bytes
// the effect hands over, a little-endian channel (0 red, 1 green, 2 blue).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

constexpr size_t kStateBytes = 4;

// Checks what a state file holds (`length` bytes, of which at most 4 are
// read; more than 4 is an error). On failure `problem` says why.
bool ParseState(const uint8_t* bytes, size_t length, int32_t* channel, std::string* problem);

// The 4 bytes ParseState reads back as `channel`.
void EncodeState(int32_t channel, uint8_t bytes[kStateBytes]);

// Reads and checks what an open file holds, from where it stands.
bool ReadState(FILE* file, int32_t* channel, std::string* problem);

// The file by its name as the command line gave it (Windows only).
enum class StateRead { Ok, Missing, Failed };
StateRead ReadStateFile(const std::u16string& path, int32_t* channel, std::string* problem);

// Writes the file under its temporary name, for `out.Commit` to put in
// place whole (Windows only): the caller decides when it replaces the old one.
class OutputFile;
bool StageStateFile(OutputFile& out, const std::u16string& path, int32_t channel,
                    std::string* problem);
