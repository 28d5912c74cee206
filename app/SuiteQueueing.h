// Suites named on the command line: queued the way the window's Add button
// queues a chosen descriptor, or only checked the way the grid checks a row.
//
// Threading: QueueDescriptor as the core's FileAdd allows (any thread);
// CheckDescriptor is stateless.
#pragma once

#include <optional>
#include <string>

#include "app/SuiteCheck.h"

namespace app {

class Uploader;

// Queues the suite of a descriptor as Add does once a file has been chosen:
// the refusal of a suite that could never be served, then "Midlet added to
// file list" and FileAdd when the archive beside the descriptor exists, "JAR
// archive not found" otherwise. Raises what Add raises (shown in a message
// box by the window).
void QueueDescriptor(Uploader& core, const std::string& descriptorPath);

// The outcome of checking one named descriptor: either a file problem (the
// descriptor cannot be opened, the archive is missing, the suite could never
// be served) or the suite check's verdict.
struct DescriptorCheck {
  std::optional<std::string> FileProblem;
  SuiteVerdict Verdict;
};

DescriptorCheck CheckDescriptor(const std::string& descriptorPath);

// "<path>: <verdict reason>", each warning after "; " (one line, as the
// grid's tooltip says it on several), or "<path>: <file problem>".
std::string CheckLine(const std::string& descriptorPath, const DescriptorCheck& check);

}  // namespace app
