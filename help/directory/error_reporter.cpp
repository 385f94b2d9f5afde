/*
 * Turns an error record into something the user sees: a page in the help window for most
 * categories, a message box for the fatal one. Report marks the directory as reported before it
 * checks the level or the record, then picks the route. When the chosen display fails, it falls
 * back to the fatal text for code 0. Init has to run first, since both pointers start out null.
 */
#include "directory/error_reporter.h"

#include "ctlkit/message_box.h"
#include "directory/messages.h"
#include "win/com.h"
#include "win/errors.h"

namespace help {

HRESULT CHelpErrorReporter::Init(HelpMessagePages* directory, HelpDirectoryHost* ui) {
  directory_ = directory;
  ui_ = ui;
  return directory_ != nullptr && ui_ != nullptr ? S_OK : E_FAIL;
}

HRESULT CHelpErrorReporter::Report(long, long level, const char*, const HelpError* error) {
  if (directory_ != nullptr) directory_->SetReported(true);
  if (level < 0 || level > 6) return S_OK;
  if (error == nullptr) return E_FAIL;
  HRESULT shown = E_FAIL;
  if (error->category == kHelpFatal) {
    // Code 7 says nothing failed: being asked to show it is itself a failure.
    if (error->code != 7) shown = ShowFatal(error->code, error->hr);
  } else {
    // The category doubles as the message number, so category 9 brings up message page 9.
    shown = ShowMessage(error->category, error->hr);
  }
  // Fatal code 7 arrives here with `shown` still E_FAIL, so it ends in the general text too.
  if (FAILED(shown)) shown = ShowFatal(0, error->hr);
  return shown;
}

HRESULT CHelpErrorReporter::ShowMessage(std::int32_t number, HRESULT) {
  if (directory_ == nullptr) return E_FAIL;
  // A message page is nothing to print.
  if (ui_ != nullptr) ui_->DisablePrint(true);
  const MessageText message = MessageFor(number);
  return directory_->ShowMessagePage(message.title, message.text);
}

HRESULT CHelpErrorReporter::ShowFatal(std::int32_t code, HRESULT) {
  const std::string text = FatalTextFor(code);
  INorvMessageBox* box = nullptr;
  const HRESULT made = CoCreateInstance(CLSID_NorvMessageDialog, nullptr, CLSCTX_INPROC_SERVER, IID_INorvMessageBox,
                                        reinterpret_cast<void**>(&box));
  // A success code with no object would otherwise be returned as a shown message.
  if (FAILED(made) || box == nullptr) return FAILED(made) ? made : E_FAIL;
  box->Printf("%s", text.c_str());
  long pressed = 0;
  box->Show(0, 0, ctlkit::kMessageBoxOk, &pressed);
  box->Release();
  return made;
}

}  // namespace help
