// What the report says about the machine: the Windows it runs and the
// processor, as the plug-in's form selection sees it.
#pragma once

#include <string>

struct SystemInfo {
  std::string windows;    // "Windows 10 Pro 22H2, build 19045.3803 (NT 10.0), 64-bit"
  std::string processor;  // vendor, name, signature, what the forms need, caches, count
  std::string form;       // the form of the primitives the selection picks here
  bool runs64 = false;    // the system is 64-bit: x86-64 programs may run
};

SystemInfo DescribeSystem();
