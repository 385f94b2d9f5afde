// A small install medium for the installer application's tests, made by the library's own medium
// builder: the capture software, the show program, basic and additional content and a shared
// library, media build 301.
#pragma once

#include <filesystem>
#include <string>

#include "norv/test_support.h"
#include "setup/medium_builder.h"
#include "support/windows_path.h"

namespace setup::test {

inline constexpr char kManifest[] =
    "[DiskIdentification]\r\n"
    "DiskID=Fotrix NTSC Disk 1\r\n"
    "[DiskInformation]\r\n"
    "Disk1=\"Fotrix NTSC Disk 1\"\r\n"
    "[SectionInformation]\r\n"
    "Software=*\r\n"
    "BasicContent=*\r\n"
    "AdditionalContent=*\r\n"
    "FotrixApp=*\r\n"
    "Tellarion=*\r\n"
    "SharedDll=*\r\n"
    "[SystemDriveSize]\r\n"
    "Software=*\r\n"
    "Content=*\r\n"
    "[SectionDependencies]\r\n"
    "[CopyGroups]\r\n"
    "Software=FotrixApp,Tellarion\r\n"
    "BasicContent=BasicContent\r\n"
    "AdditionalContent=AdditionalContent\r\n"
    "[VersionInfo]\r\n"
    "[FotrixApp]\r\n"
    "Fotrix.exe,1,FotrixApp,Fotrix,NotShared,CopyForce,,*\r\n"
    "Fotrix.hlp,1,FotrixApp,Fotrix,NotShared,CopyForce,,*\r\n"
    "[Tellarion]\r\n"
    "Tellarion.exe,1,Tellarion,Wexlo\\Tellarion,NotShared,CopyForce,,*\r\n"
    "[BasicContent]\r\n"
    "c.pic,1,BasicContent,NORVCONTENTDIR,NotShared,CopyForce,,*\r\n"
    "[AdditionalContent]\r\n"
    "d.pic,1,AdditionalContent,NORVCONTENTDIR,NotShared,CopyForce,,*\r\n"
    "[SharedDll]\r\n"
    "common.so,1,Shared,Fotrix,NotShared,CopyForce,,*\r\n";

inline void Stage(const std::filesystem::path& staging, const std::string& tag, const std::string& name, std::size_t size) {
  std::filesystem::create_directories(staging / tag);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = char('a' + (i * 7 + name.size()) % 26);
  norv::test::write_file(staging / tag / name, bytes);
}

// Writes the medium into `medium` (Data.trn, Logfile.ini, time); false with `error` set when the
// builder refuses it.
inline bool MakeMedium(const std::filesystem::path& medium, std::string& error) {
  const std::filesystem::path staging = norv::test::fresh_dir("staging");
  Stage(staging, "FotrixApp", "Fotrix.exe", 300000);
  Stage(staging, "FotrixApp", "Fotrix.hlp", 2000);
  Stage(staging, "Tellarion", "Tellarion.exe", 90000);
  Stage(staging, "BasicContent", "c.pic", 150000);
  Stage(staging, "AdditionalContent", "d.pic", 70000);
  Stage(staging, "Shared", "common.so", 4000);
  norv::test::write_file(staging / "time", "301\r\n");
  norv::test::write_file(staging / "manifest.ini", kManifest);
  if (!BuildMedium(WindowsPath(staging / "manifest.ini"), WindowsPath(staging), WindowsPath(medium), error)) return false;
  norv::test::write_file(medium / "time", "301\r\n");
  return true;
}

}  // namespace setup::test
