// showdriver: drives the show core's show file, content file, settings file and path rules
// from one JSON request, for acceptance checks and by hand.
//
//   showdriver REQUEST.json [RESULT.json]
//
// The request maps drive C: to a host folder and sets the program object's folders, version
// and current drive; the reading operations start the engine first, as the programs do (on the
// headless display and the virtual clock unless NORV_DISPLAY and NORV_CLOCK say otherwise; the
// engine installed beside the driver when the request's program folder has none). The
// answer is one JSON object (see the operations below). Exit status 0
// on success; on failure the answer carries "error" with the result code in hex and the
// status is 1 (2 for a request that cannot be read).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tellarion/program_base.h"
#include "tellarion/settings_file.h"
#include "tellarion/show_content_file.h"
#include "tellarion/show_object.h"
#include "tellarion/show_playback.h"
#include "tellarion/tellarion_show.h"
#include "tellarion/window_base.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/module.h"

namespace {

using nlohmann::json;
using tellarion::ProgramBase;
using tellarion::SettingsFile;
using tellarion::ShowObject;
using tellarion::TellarionShow;

struct RequestError {
  std::string message;
};

std::string Hex(std::uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", unsigned(code));
  return text;
}

// The program object of the driver: folders and version from the request, reports kept.
class DriverProgram : public ProgramBase {
 public:
  DriverProgram(const json& request, const tellarion::StartValues& start)
      : ProgramBase(start, "TELLARION.EXE", Version(request, 0), Version(request, 1), 0) {
    // The driver leaves no settings or log behind.
    settings().SetPath("");
    log().SetPath("");
    SetFolders(request.value("program_folder", std::string("C:\\TELLARION\\")),
               request.value("startup_folder", std::string("C:\\")));
    SetWarningEnabled(5, false);
    // Nobody answers the engine's question before it tests the display.
    SetWarningEnabled(1, false);
    set_logging_level(1);
    set_reporting_level(0);
    set_current_drive(request.value("current_drive", std::string("C:")));
    show()->set_system_folders(request.value("windows_folder", std::string("C:\\WINDOWS")),
                               request.value("system_folder", std::string("C:\\WINDOWS\\SYSTEM32")));
  }

  bool ReportError(HRESULT result, const char* function, const char* file, int line, const char* detail, bool,
                   bool ask, bool is_mail) override {
    reports.push_back(Hex(std::uint32_t(result)));
    return ProgramBase::ReportError(result, function, file, line, detail, false, ask, is_mail);
  }

  json reports = json::array();

  // The hidden window the engine is started on, as a program starts it on its main window.
  bool MakeMainWindow() {
    auto window = std::make_unique<DriverWindow>(this);
    if (!window->RegisterClass() || !window->Create()) return false;
    main_window_ = std::move(window);
    return true;
  }

 private:
  class DriverWindow : public tellarion::WindowBase {
   public:
    explicit DriverWindow(ApplicationBase* program) : WindowBase(program) {
      class_name_ = "ShowDriverClass";
      style_ = WS_POPUP;
    }
  };

  static int Version(const json& request, std::size_t index) {
    const json& version = request.contains("program_version") ? request["program_version"] : json::array({1, 1});
    return version.is_array() && version.size() > index && version[index].is_number_integer() ? version[index].get<int>()
                                                                                               : 1;
  }
};

std::string Text(const json& object, const char* key, bool required = true) {
  if (!object.contains(key) || object[key].is_null()) {
    if (required) throw RequestError{std::string("missing \"") + key + "\""};
    return {};
  }
  if (!object[key].is_string()) throw RequestError{std::string("\"") + key + "\" is not a text"};
  return object[key].get<std::string>();
}

// ---- Show objects as JSON -------------------------------------------------------------------------

json PropertiesOf(const ShowObject& object) {
  json properties = json::object();
  for (int id = tellarion::property::kFirst; id <= tellarion::property::kLast; ++id) {
    bool b = false;
    std::string s;
    std::int32_t l = 0;
    double d = 0;
    // A table id answers only the getter of its own type.
    std::string key = std::to_string(id);
    bool bool_ok = object.GetBoolProperty(id, &b), long_ok = object.GetLongProperty(id, &l),
         double_ok = object.GetDoubleProperty(id, &d), text_ok = object.GetStringProperty(id, &s);
    // An id outside the table answers true to every getter without a value: leave it out.
    if (bool_ok && long_ok && double_ok && text_ok) continue;
    if (bool_ok) properties[key] = b;
    if (long_ok) properties[key] = l;
    if (double_ok) properties[key] = d;
    if (text_ok) properties[key] = s;
  }
  return properties;
}

json ObjectToJson(const ShowObject& object) {
  json out;
  for (int i = 0; i < 4; ++i) out["AuxSource" + std::to_string(i + 1)] = object.AuxSource[std::size_t(i)];
  out["BackgroundColor"] = object.BackgroundColor;
  for (int i = 0; i < 9; ++i) out["BackgroundColor" + std::to_string(i)] = object.indexed_background[std::size_t(i)];
  out["Balance"] = object.Balance;
  out["Delay"] = object.Delay;
  out["DelayEnable"] = object.DelayEnable;
  out["Direction"] = object.Direction;
  out["Duration"] = object.Duration;
  out["DurationEnable"] = object.DurationEnable;
  out["Filename"] = object.main_file();
  out["Loop"] = object.Loop;
  out["LoopBackgroundAudio"] = object.LoopBackgroundAudio;
  out["Scale"] = object.Scale;
  out["SoundFilename"] = object.sound_file;
  out["Speed"] = object.Speed;
  out["Type"] = object.type;
  out["Volume"] = object.Volume;
  out["WaitForInput"] = object.WaitForInput;
  out["X"] = object.X;
  out["Y"] = object.Y;
  out["ExternalIndex"] = object.ExternalIndex;
  out["FileStatus"] = object.file_status;
  out["SoundFileStatus"] = object.sound_file_status;
  out["properties"] = PropertiesOf(object);
  return out;
}

template <typename T>
void Take(const json& in, const char* key, T* field) {
  if (!in.contains(key)) return;
  try {
    *field = in[key].get<T>();
  } catch (const json::exception&) {
    throw RequestError{std::string("\"") + key + "\" has the wrong type"};
  }
}

void ObjectFromJson(const json& in, ShowObject* object, bool set_file) {
  if (!in.is_object()) throw RequestError{"a show object or item is not an object"};
  for (int i = 0; i < 4; ++i) Take(in, ("AuxSource" + std::to_string(i + 1)).c_str(), &object->AuxSource[std::size_t(i)]);
  Take(in, "BackgroundColor", &object->BackgroundColor);
  for (int i = 0; i < 9; ++i)
    Take(in, ("BackgroundColor" + std::to_string(i)).c_str(), &object->indexed_background[std::size_t(i)]);
  Take(in, "Balance", &object->Balance);
  Take(in, "Delay", &object->Delay);
  Take(in, "DelayEnable", &object->DelayEnable);
  Take(in, "Direction", &object->Direction);
  Take(in, "Duration", &object->Duration);
  Take(in, "DurationEnable", &object->DurationEnable);
  Take(in, "Loop", &object->Loop);
  Take(in, "LoopBackgroundAudio", &object->LoopBackgroundAudio);
  Take(in, "Scale", &object->Scale);
  Take(in, "SoundFilename", &object->sound_file);
  Take(in, "Speed", &object->Speed);
  Take(in, "Type", &object->type);
  Take(in, "Volume", &object->Volume);
  Take(in, "WaitForInput", &object->WaitForInput);
  Take(in, "X", &object->X);
  Take(in, "Y", &object->Y);
  Take(in, "ExternalIndex", &object->ExternalIndex);
  if (set_file && in.contains("Filename")) {
    std::string file;
    Take(in, "Filename", &file);
    int kind = object->type;
    if (!object->SetMainFile(file.c_str())) throw RequestError{"a Filename is too long"};
    object->type = kind;
  }
}

// ---- Operations --------------------------------------------------------------------------------------

json ReadShow(DriverProgram& program, const json& request, bool* ok) {
  TellarionShow& show = *program.show();
  std::string mode = request.value("mode", std::string("show"));
  if (mode != "show" && mode != "player-list") throw RequestError{"\"mode\" is neither show nor player-list"};
  *ok = show.SetShowFileName(Text(request, "show").c_str()) &&
        (mode == "show" ? show.ReadShowFile() : show.ReadPlayerList());
  json answer;
  answer["ok"] = *ok;
  answer["reports"] = program.reports;
  answer["show"] = ObjectToJson(*show.GetShowObject());
  answer["items"] = json::array();
  for (const ShowObject& item : show.items()) answer["items"].push_back(ObjectToJson(item));
  return answer;
}

json WriteShow(DriverProgram& program, const json& request, bool* ok) {
  TellarionShow& show = *program.show();
  if (!show.SetShowFileName(Text(request, "show").c_str())) {
    *ok = false;
    return json{{"ok", false}};
  }
  const json& structure = request.contains("structure") ? request["structure"] : json::object();
  if (!structure.is_object()) throw RequestError{"\"structure\" is not an object"};
  if (structure.contains("show")) ObjectFromJson(structure["show"], show.GetShowObject(), false);
  if (structure.contains("items")) {
    if (!structure["items"].is_array()) throw RequestError{"\"items\" is not a list"};
    for (const json& in : structure["items"]) {
      ShowObject item;
      ObjectFromJson(in, &item, true);
      // Appended as a record: an item of kind show is kept, not opened.
      int kind = item.type;
      item.type = tellarion::kContentUnknown;
      show.AppendObject(&item);
      show.GetObject(show.GetObjectCount() - 1)->type = kind;
    }
  }
  *ok = show.WriteShowFile();
  return json{{"ok", *ok}};
}

json ReadContent(const json& request, bool* ok) {
  tellarion::ShowContentFile content(Text(request, "content").c_str());
  *ok = content.loaded;
  json out;
  out["loaded"] = content.loaded;
  for (int i = 0; i < 4; ++i) out["AuxSource" + std::to_string(i + 1)] = content.AuxSource[std::size_t(i)];
  out["EffectFilename"] = content.EffectFilename;
  out["Red"] = content.Red;
  out["Green"] = content.Green;
  out["Blue"] = content.Blue;
  out["AuxCount"] = content.aux_count;
  out["Speed"] = content.Speed;
  return out;
}

json Settings(const json& request) {
  SettingsFile file;
  json results = json::array();
  if (!request.contains("ops") || !request["ops"].is_array()) throw RequestError{"missing \"ops\""};
  for (const json& op : request["ops"]) {
    std::string name = Text(op, "op");
    std::string key = Text(op, "key", false);
    const char* key_text = op.contains("key") && op["key"].is_string() ? key.c_str() : nullptr;
    json result;
    bool done = false;
    if (name == "set_path") {
      std::string path = Text(op, "path", false);
      done = file.SetPath(op.contains("path") && op["path"].is_string() ? path.c_str() : nullptr);
    } else if (name == "load") {
      done = file.Load();
    } else if (name == "save") {
      done = file.Save();
    } else if (name == "remove") {
      done = file.RemoveKey(key_text);
    } else if (name == "get_string") {
      std::string value = op.contains("out") && op["out"].is_string() ? op["out"].get<std::string>() : std::string();
      bool had = op.contains("out") && !op["out"].is_null();
      done = file.GetString(key_text, &value);
      result["value"] = done || had ? json(value) : json();
    } else if (name == "get_long") {
      std::int32_t value = op.contains("out") && op["out"].is_number_integer() ? op["out"].get<std::int32_t>() : 0;
      bool had = op.contains("out") && !op["out"].is_null();
      done = file.GetLong(key_text, &value);
      result["value"] = done || had ? json(value) : json();
    } else if (name == "get_double") {
      double value = op.contains("out") && op["out"].is_number() ? op["out"].get<double>() : 0.0;
      bool had = op.contains("out") && !op["out"].is_null();
      done = file.GetDouble(key_text, &value);
      result["value"] = done || had ? json(value) : json();
    } else if (name == "get_bool") {
      bool value = op.contains("out") && op["out"].is_boolean() ? op["out"].get<bool>() : false;
      bool had = op.contains("out") && !op["out"].is_null();
      done = file.GetBool(key_text, &value);
      result["value"] = done || had ? json(value) : json();
    } else if (name == "set_string") {
      std::string value = Text(op, "value", false);
      done = file.SetString(key_text, op.contains("value") && op["value"].is_string() ? value.c_str() : nullptr);
    } else if (name == "set_long") {
      done = op.contains("value") && op["value"].is_number_integer() &&
             file.SetLong(key_text, op["value"].get<std::int32_t>());
    } else if (name == "set_double") {
      done = op.contains("value") && op["value"].is_number() && file.SetDouble(key_text, op["value"].get<double>());
    } else if (name == "set_bool") {
      done = op.contains("value") && op["value"].is_boolean() && file.SetBool(key_text, op["value"].get<bool>());
    } else {
      throw RequestError{"unknown settings op \"" + name + "\""};
    }
    result["ok"] = done;
    results.push_back(result);
  }
  return json{{"results", results}};
}

json Paths(DriverProgram& program, const json& request) {
  if (!request.contains("queries") || !request["queries"].is_array()) throw RequestError{"missing \"queries\""};
  json answers = json::array();
  for (const json& query : request["queries"]) {
    std::string op = Text(query, "op");
    TellarionShow show(&program);
    std::string out;
    if (op == "resolve" || op == "relative") {
      show.SetShowFileName(Text(query, "show").c_str());
      std::string name = Text(query, op == "resolve" ? "name" : "path");
      bool done = op == "resolve" ? show.ResolvePath(name.c_str(), &out) : show.MakeRelativePath(name.c_str(), &out);
      answers.push_back(done ? json(out) : json());
    } else if (op == "resolve_folder") {
      std::string name = Text(query, "name");
      answers.push_back(tellarion::ResolveAgainstFolder(Text(query, "folder"), name.c_str(), &out) ? json(out) : json());
    } else if (op == "show_file_name" || op == "alt_file_name") {
      program.SetFolders(query.value("program_folder", program.program_folder()), program.startup_folder());
      if (query.contains("current_drive")) program.set_current_drive(Text(query, "current_drive"));
      std::string path = Text(query, "path");
      bool done = op == "show_file_name" ? show.SetShowFileName(path.c_str()) : show.SetAltFileName(path.c_str());
      const auto& names = op == "show_file_name" ? show.show_names() : show.alt_names();
      answers.push_back(done ? json{{"folder", names.folder}, {"name", names.name}, {"path", names.path}} : json());
    } else {
      throw RequestError{"unknown paths op \"" + op + "\""};
    }
  }
  return json{{"answers", answers}};
}

// The engine as the programs make it: the library of the program folder, else the registered
// engine. The request's program folder lies on the drive C: the request maps, where no engine
// need be, and the registry names the installed engine by its place on the machine's own C:,
// which the mapping hides. The driver is installed with the suite's engine beside it, as every
// program is, so that engine is taken by its file name when neither answers.
HRESULT CreateEngine(const std::string& library_path, IVireoEngine** engine, HMODULE* module) {
  HRESULT result = tellarion::ShowPlayback::CreateEngine(library_path, engine, module);
  if (SUCCEEDED(result)) return result;
  const std::size_t slash = library_path.find_last_of("\\/");
  const std::string file_name = slash == std::string::npos ? library_path : library_path.substr(slash + 1);
  const HRESULT beside = tellarion::ShowPlayback::CreateEngine(file_name, engine, module);
  return SUCCEEDED(beside) ? beside : result;
}

int Emit(const json& answer, const char* result_path) {
  std::string text = answer.dump(1);
  if (result_path == nullptr) {
    std::cout << text << "\n";
    return 0;
  }
  std::ofstream out(result_path, std::ios::binary | std::ios::trunc);
  out << text << "\n";
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: showdriver REQUEST.json [RESULT.json]\n";
    return 2;
  }
  const char* result_path = argc == 3 ? argv[2] : nullptr;
  json request;
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw RequestError{std::string("cannot open ") + argv[1]};
    request = json::parse(in);
    if (!request.is_object()) throw RequestError{"the request is not an object"};
    // The engine starts on the headless display, the virtual clock and silence unless the
    // caller chose otherwise.
    setenv("NORV_DISPLAY", "headless", 0);
    setenv("NORV_CLOCK", "virtual", 0);
    setenv("NORV_AUDIO", "null", 0);
    if (request.contains("drives")) {
      for (const auto& [letter, folder] : request["drives"].items()) {
        if (letter.size() != 1 || !folder.is_string()) throw RequestError{"a drive is not a letter and a folder"};
        setenv(("NORV_DRIVE_" + letter).c_str(), folder.get<std::string>().c_str(), 1);
      }
    }
    tellarion::StartValues start;
    start.instance = GetModuleHandleA(nullptr);
    start.module_path = request.value("program_folder", std::string("C:\\TELLARION\\")) + "TELLARION.EXE";
    DriverProgram program(request, start);
    std::string op = Text(request, "op");
    // Shows and content files are read as the programs read them: with the engine started
    // first, through which container shows and container content files are read.
    std::unique_ptr<tellarion::ShowPlayback> playback;
    if (op == "read-show" || op == "read-write" || op == "read-content") {
      playback = std::make_unique<tellarion::ShowPlayback>(&program, program.show(), &CreateEngine);
      if (program.MakeMainWindow()) playback->StartEngine();
      // What the start reported (no engine on this machine, say) is no report of the read.
      program.reports = json::array();
    }
    bool ok = true;
    json answer;
    if (op == "read-show") {
      answer = ReadShow(program, request, &ok);
    } else if (op == "write-show") {
      answer = WriteShow(program, request, &ok);
    } else if (op == "read-write") {
      json read = ReadShow(program, request, &ok);
      if (ok) {
        TellarionShow& show = *program.show();
        ok = show.SetShowFileName(Text(request, "target").c_str()) && show.WriteShowFile();
      }
      answer = json{{"ok", ok}};
    } else if (op == "read-content") {
      answer = ReadContent(request, &ok);
    } else if (op == "settings") {
      answer = Settings(request);
    } else if (op == "paths") {
      answer = Paths(program, request);
    } else {
      throw RequestError{"unknown op \"" + op + "\""};
    }
    if (!ok) {
      HRESULT code = program.GetLastResult();
      if (!program.reports.empty()) code = HRESULT(std::stoul(program.reports.back().get<std::string>(), nullptr, 16));
      answer["error"] = Hex(std::uint32_t(FAILED(code) ? code : E_FAIL));
      std::cerr << "showdriver: " << op << " failed: " << answer["error"].get<std::string>() << "\n";
    }
    int written = Emit(answer, result_path);
    return ok && written == 0 ? 0 : 1;
  } catch (const RequestError& error) {
    std::cerr << "showdriver: " << error.message << "\n" << Hex(std::uint32_t(E_INVALIDARG)) << "\n";
    return 2;
  } catch (const json::exception& error) {
    std::cerr << "showdriver: bad request: " << error.what() << "\n" << Hex(std::uint32_t(E_INVALIDARG)) << "\n";
    return 2;
  }
}
