// The processor section of the system-information report: what CPUID says, with the maker's
// name and the model's name from the tables below.
#include <cstring>
#include <span>
#include <string_view>

#include "base/diagnostics.h"
#include "base/sysinfo.h"

namespace vireo {
namespace {

// One row of a maker's table, looked up by the family and model numbers that CPUID reports.
struct ModelName {
  int family;
  int model;
  const char* name;
  bool quoted;  // names holding double quotes of their own are written bare
};

// Family and model must both match, and gaps are allowed: family 6, model 2 has no row, so it is
// logged as Unidentified. A new name with inner quotes needs false in its last column, as models
// 3, 5 and 6 of family 6 have.
constexpr ModelName kIntelModels[] = {
    {4, 0, "i80486DX-25/33", true},
    {4, 1, "i80486DX-50", true},
    {4, 2, "i80486SX", true},
    {4, 3, "i80486DX2, 487", true},
    {4, 4, "i80486SL", true},
    {4, 5, "i80486SX2", true},
    {4, 7, "i80486DX2WB (P24D)", true},
    {4, 8, "i80486DX4", true},
    {4, 9, "i80486DX4WB", true},
    {5, 0, "Pentium P5 A-step", true},
    {5, 1, "Pentium P5 (80501, Pentium 60/66, 5V)", true},
    {5, 2, "Pentium P54C (80502, Pentium 75-200, 3.x V)", true},
    {5, 3, "Pentium P24T O.D. for 486 socket 5V", true},
    {5, 4, "Pentium with MMX P55C 75-200", true},
    {5, 5, "Pentium DX4 O.D. ?", true},
    {5, 6, "Pentium P5 O.D. ?", true},
    {5, 7, "Pentium P54C", true},
    {5, 8, "Pentium MMX, low voltage P55C (0.25um)", true},
    {6, 0, "PentiumPro A-step", true},
    {6, 1, "PentiumPro", true},
    {6, 3, "PentiumII \"Klamath\" (063x) 233-333, model 3, P6 O.D. with MMX (163x)", false},
    {6, 4, "Pentium P55CT? (O.D. for P54?)", true},
    {6, 5, "PentiumII \"Deschutes\" (0.25um) 266-450, model 5, PentiumII Xeon 400-..., Celeron w/o L2 266/300",
     false},
    {6, 6, "Celeron \"A\" 128K L2, model 6", false},
    {6, 7, "PentiumIII and PentiumIII Xeon", true},
};

// Two vendor texts in kManufacturers lead to this table, so a row added here serves both.
constexpr ModelName kAmdModels[] = {
    {4, 3, "80486DX2 or DX4 in 2x WT mode", true},
    {4, 7, "80486DX2WB or DX4 in 2x WB mode", true},
    {4, 8, "80486DX4 or 5x86 in 3x WT mode", true},
    {4, 9, "80486DX4WB SV8B, 3x WB mode", true},
    {4, 14, "5x86, 4x WT mode", true},
    {4, 15, "5x86WB, 4x WB mode", true},
    {5, 0, "K5 (5k86) Model 0 (SSA5) (PR75, PR90, PR100)", true},
    {5, 1, "K5 (5k86) Model 1 (PR120, PR133)", true},
    {5, 2, "K5 (5k86) Model 2 (PR166)", true},
    {5, 3, "K5 (5k86) Model 3 (PR200)", true},
    {5, 6, "K6 Model 6 (PR166..PR266)", true},
    {5, 7, "K6 Model 7 (PR166..PR300)", true},
    {5, 8, "K6-2 3DNow! model 8 (PR233...)", true},
    {5, 9, "K6-3 3DNow! \"Sharptooth\" model 9 (PR300..PR450)", false},
};

constexpr ModelName kCyrixModels[] = {
    {4, 4, "Cx5x86 MediaGX", true}, {4, 9, "Cx5x86 similar to 486DX4WB", true}, {5, 0, "Cx6x86", true},
    {5, 2, "standard Cx6x86", true}, {5, 4, "GXm", true},                      {6, 0, "6x86MX , MII", true},
};
constexpr ModelName kUmcModels[] = {{4, 1, "486DX U5D", true}, {4, 2, "486DX U5S", true}};
constexpr ModelName kIdtModels[] = {{5, 4, "IDT C6 (WinChip)", true}};
constexpr ModelName kNexGenModels[] = {{5, 0, "newer Nx586 or Nx586FPU", true}};

// Ties a CPUID vendor text to the printed maker name and its models. The span does not own its
// rows; it refers to the constant tables above, which last as long as the program. An empty span,
// as Rise has, gives a known maker whose models are all Unidentified.
struct Manufacturer {
  std::string_view vendor;
  const char* name;
  std::span<const ModelName> models;
};

// Vendor texts are compared whole after trailing blanks are cut, so they must be stored here
// without them: the UMC entry has 11 characters although the processor delivers 12.
constexpr Manufacturer kManufacturers[] = {
    {"GenuineIntel", "Intel Corp.", kIntelModels},
    {"AuthenticAMD", "Advanced Micro Devices", kAmdModels},
    {"AMD ISBETTER", "Advanced Micro Devices", kAmdModels},
    {"CyrixInstead", "Cyrix Corp.", kCyrixModels},
    {"UMC UMC UMC", "United Microelectronics Corp.", kUmcModels},
    {"CentaurHauls", "IDT/Centaur", kIdtModels},
    {"NexGenDriven", "NexGen Inc.", kNexGenModels},
    {"RiseRiseRise", "Rise", {}},
};

// Looks for the maker first and then for the model in that maker's table only, since family and
// model numbers repeat between makers: family 5, model 0 is a Pentium, a K5, a Cx6x86 or an Nx586.
// An unknown vendor gets the maker line alone, without a version name.
void LogManufacturer(const CpuIdRecord& cpu) {
  // The processor pads a short vendor text with blanks ("UMC UMC UMC ").
  std::string_view vendor(cpu.vendor, strnlen(cpu.vendor, 12));
  while (!vendor.empty() && vendor.back() == ' ') vendor.remove_suffix(1);
  for (const Manufacturer& maker : kManufacturers) {
    if (maker.vendor != vendor) continue;
    Print("   CPU_Manufacturer  = %s\n", maker.name);
    for (const ModelName& model : maker.models) {
      if (model.family != cpu.family || model.model != cpu.model) continue;
      if (model.quoted)
        Print("   CPU_Version_Name  = \"%s\"\n", model.name);
      else
        Print("   CPU_Version_Name  = %s\n", model.name);
      return;
    }
    Print("   CPU_Version_Name  = Unidentified\n");
    return;
  }
  Print("   CPU_Manufacturer  = Unidentified\n");
}

}  // namespace

void LogCpuInformation(const CpuIdRecord& cpu) {
  // The precision stops the output after 12 characters, the length of a CPUID vendor text, so no
  // terminating zero is needed.
  Print("   CPU_VenderID      = \"%.12s\"\n", cpu.vendor);
  // Family, model, stepping, type and feature flags come from CPUID function 1. A processor that
  // offers function 0 alone has nothing more to log.
  if (cpu.highestFunction < 1) {
    Print("Warning: = CPUID only supplies venderID!\n\n");
    return;
  }
  Print("   CPU_Family        = %d\n", cpu.family);
  Print("   CPU_Model         = %d\n", cpu.model);
  Print("   CPU_SteppingID    = %d\n", cpu.stepping);
  Print("   CPU_ProcessorType = %d\n", cpu.processorType);
  Print("   CPU_FeatureFlags  = 0x%08x\n\n", cpu.featureFlags);
  Print("   CPU_RDTSC         = %s\n\n", (cpu.featureFlags & kCpuFeatureTimeStampCounter) ? "Present" : "Absent");
  LogManufacturer(cpu);
  // These type names apply to Intel processors; for other makers the number printed above has to
  // do.
  if (std::strncmp(cpu.vendor, "GenuineIntel", 12) == 0) {
    static constexpr const char* kTypes[] = {"Original OEM Processor", "Overdrive Processor", "Dual Processor"};
    // The table covers types 0 to 2, so a larger value must not be used as an index and prints no
    // name.
    if (cpu.processorType < 3) Print("   CPU_Type          = %s\n", kTypes[cpu.processorType]);
  }
}

HRESULT CpuInformation() {
  CpuIdRecord cpu;
  const HRESULT result = ReadCpuId(cpu);
  if (FAILED(result)) return Report(result, "SysInfo", __LINE__);
  LogCpuInformation(cpu);
  return S_OK;
}

}  // namespace vireo
