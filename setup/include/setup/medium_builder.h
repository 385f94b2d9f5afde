// Making an install medium from a manifest and a folder of staged files. The manifest is the
// text of Logfile.ini in which any size may be written "*"; each file line's file is the staged
// file <staging>\<source folder tag>\<file name> (the name matched without case). The builder
// writes <out>\Data.trn, one zlib stream for each distinct name and tag, and <out>\Logfile.ini
// with every "*" filled in and CR LF line ends.
#pragma once

#include <string>

namespace setup {

// Sizes written "*" are filled in as:
// - a file line: the staged file's bytes;
// - a "SectionInformation" line naming a file section: the sum of its files' sizes;
// - one naming a "CopyGroups" group that is no file section: the sum of its sections' sizes;
// - the n-th "SystemDriveSize" line: the bytes of the n-th copy group's files bound for the
//   Windows and system folders.
// The build number comes from the staged "time" file (decimal text; 0 without one). False, with
// `error` saying why and nothing written, for a missing staged file, a malformed line, a name or
// tag of 260 characters or more, or a size that cannot be worked out.
bool BuildMedium(const std::string& manifest, const std::string& staging, const std::string& out, std::string& error);

}  // namespace setup
