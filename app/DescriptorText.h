// The descriptor as the handset receives it: the head suite's descriptor
// file with every archive-location line pointing at the archive's bare file
// name, so the handset asks for the archive next to the descriptor's own URL.
//
// Threading: stateless; any thread.
#pragma once

#include <string>
#include <vector>

namespace app {

// Reads a whole descriptor file as lines: CR LF, a lone CR and a lone LF each
// end a line, a final terminator adds no empty line, a NUL byte ends the
// text. The file is opened so that others may read but not write it. Raises
// base::EFOpenError ("Cannot open file "<path>". <system text>"), also for a
// file larger than a descriptor can be.
std::vector<std::string> ReadDescriptorLines(const std::string& descriptorPath);

// The archive's bare file name as a relative URL: every byte outside the
// letters, digits and - . _ ~ ! $ & ' ( ) * + , ; = @ is written as %XX
// (a blank as %20, "%" as %25, bytes from 0x80, control characters, and
// ":" so that the name never reads as a URL scheme). A name of those
// characters alone, as nearly every suite's is, stays as it is.
std::string ArchiveUrlOf(const std::string& archivePath);

// Replaces every line that holds "MIDLET-JAR-URL:" in any ASCII letter case
// by "MIDlet-Jar-URL: <archive URL>" (ArchiveUrlOf) and joins the lines,
// each ended by CR LF.
std::string RewriteDescriptor(const std::vector<std::string>& lines,
                              const std::string& archivePath);

}  // namespace app
