// The keys of "Tellarion.ini" that the program object and its warning dialogs read and write,
// and the names of the two files.
#pragma once

namespace tellarion::keys {

inline constexpr const char kSettingsFileName[] = "Tellarion.ini";
inline constexpr const char kLogFileName[] = "TellarionLog.txt";
inline constexpr const char kEngineLogFileName[] = "Vireolog.txt";

inline constexpr const char kSeparateRecordedSounds[] = "Separate Recorded Sounds Directory";
inline constexpr const char kShowWarning1[] = "Show Warning 1";
inline constexpr const char kShowWarning2[] = "Show Warning 2";
inline constexpr const char kShowWarning3[] = "Show Warning 3";
inline constexpr const char kShowWarning5[] = "Show Warning 5";
inline constexpr const char kDebugLevel[] = "Debug Level";
inline constexpr const char kLoggingLevel[] = "Logging Level";
inline constexpr const char kReportingLevel[] = "Reporting Level";
inline constexpr const char kUseIconSaver[] = "Use IconSaver";
inline constexpr const char kLocalDllSuffix[] = "Local DLL Suffix";
inline constexpr const char kHideCursor[] = "Hide Cursor";

// Keys of the log.
inline constexpr const char kLogVersion[] = "Version";
inline constexpr const char kLogBuildTime[] = "Build time";
inline constexpr const char kLogRunTime[] = "Run time";
inline constexpr const char kLogErrorSubject[] = "Error Subject";

}  // namespace tellarion::keys
