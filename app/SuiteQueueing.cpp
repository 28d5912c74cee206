/*
 * Command-line entry points that queue a descriptor's suite into the uploader or only check it.
 * Both find the archive with ArchivePathOf and refuse an archive that could never be served before
 * doing anything else.
 */
#include "app/SuiteQueueing.h"

#include "app/JADinfo.h"
#include "app/TextFileReader.h"
#include "app/Uploader.h"
#include "base/FileHandle.h"
#include "base/TextHelpers.h"

namespace app {

void QueueDescriptor(Uploader& core, const std::string& descriptorPath) {
  std::string archivePath = ArchivePathOf(descriptorPath);
  if (base::FileExists(archivePath)) {
    Uploader::RefuseUnservable(archivePath);  // before the log says it was added
    core.Log("Midlet added to file list");
    core.FileAdd(archivePath);
  } else {
    core.Log("JAR archive not found");
  }
}

DescriptorCheck CheckDescriptor(const std::string& descriptorPath) {
  DescriptorCheck check;
  const std::string archivePath = ArchivePathOf(descriptorPath);
  try {
    Uploader::RefuseUnservable(archivePath);
    // The reader is built only to prove that the descriptor opens; open errors and the size limit
    // throw here and become the file problem.
    TextFileReader opens(descriptorPath);
  } catch (const std::exception& error) {
    // OneLine keeps the message on one line for CheckLine.
    check.FileProblem = base::OneLine(error.what());
    return check;
  }
  if (!base::FileExists(archivePath)) {
    check.FileProblem = "JAR archive not found";
    return check;
  }
  // Reached only when the descriptor opens and the archive exists and can be served.
  check.Verdict = CheckSuiteFiles(descriptorPath, archivePath);
  return check;
}

std::string CheckLine(const std::string& descriptorPath, const DescriptorCheck& check) {
  std::string line = base::OneLine(descriptorPath) + ": ";
  // A file problem replaces the verdict, whose default value is then never shown.
  if (check.FileProblem) {
    return line + *check.FileProblem;
  }
  line += check.Verdict.Reason;
  for (const std::string& warning : check.Verdict.Warnings) {
    line += "; " + warning;
  }
  return line;
}

}  // namespace app
