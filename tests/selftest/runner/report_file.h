// The report, a UTF-8 text file with Windows line ends, written as the runs
// end so that a runner stopped half way leaves what it had.
#pragma once

#include <windows.h>

#include <string>

class ReportFile {
 public:
  ReportFile() = default;
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // `path` when given; else vexelchroma-selftest-report.txt in `folder`,
  // else in the folder TEMP names (a read-only or protected folder).
  void Open(const std::wstring& path, const std::wstring& folder);
  void Line(const std::string& text);
  // A program's output as it came, its line ends made Windows ones.
  void Output(const std::string& text);
  // False when the report could not be opened or written whole.
  bool Close();

  const std::wstring& path() const { return path_; }
  const std::string& problem() const { return problem_; }
  static std::string LocalTime();

 private:
  bool TryOpen(const std::wstring& path);
  void Write(const std::string& bytes);

  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::wstring path_;
  std::string problem_;
};
