// The base of the picture translators that answer the capability table (IPixvertFormatInfo):
// their identity and the table's fixed answers come from one record of values, so that a
// translator writes only what it does itself; the slots that keep state (depth, compression,
// choices) stay the translator's own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "pixvert/core/com_support.h"
#include "pixvert/core/format_base/format_base.h"
#include "pixvert/image.h"

namespace pixvert {

struct TranslatorTraits {
  const CLSID* classId;
  DWORD formatKey;
  LONG category;
  LONG stringId;
  // The capability table's fixed answers.
  LONG depthMask;
  LONG paletteDepthMask;
  HRESULT infoValue7;
  HRESULT infoValue9;
  HRESULT infoValue10;
  WORD compressionMax;
  // What SetInfoValue6 answers for a value other than 1: some translators refuse it as an
  // error, others only decline it.
  HRESULT infoValue6Refused = E_FAIL;
};

class TranslatorBase : public FormatBase, public IPixvertFormatInfo {
 public:
  TranslatorBase(IUnknown* outer, HRESULT* result, const TranslatorTraits& traits);

  // Adds IPixvertFormatInfo and IPixvertFormatInfo2 to the base's interfaces.
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  // Loading and saving are always available.
  HRESULT CanLoad() override;
  HRESULT CanSave() override;
  const CLSID* GetClassId() override;
  // E_FAIL for a null pointer.
  HRESULT GetFormatKey(DWORD* key) override;
  LONG GetCategory() override;
  LONG GetStringId() override;

  // ---- IPixvertFormatInfo: the fixed answers ----
  HRESULT GetDepthMask(LONG* mask) override;
  HRESULT GetInfoValue5(LONG* value) override;  // 1
  HRESULT SetInfoValue6(LONG value) override;   // 0 for 1, else the traits' refusal
  HRESULT GetInfoValue7() override;
  HRESULT GetPaletteDepthMask(LONG* mask) override;
  HRESULT GetInfoValue9() override;
  HRESULT GetInfoValue10() override;
  HRESULT GetCompressionMax(WORD* value) override;

 protected:
  // Copies a name into one of the base's name fields (the name may be that field already);
  // false, with nothing copied, for a null name or one the field cannot hold whole.
  static bool keep_name(char (&field)[kNameSize], const char* name);
  // Reads the first head.size() bytes of a file through the translator's stream and closes it
  // again; false when the file cannot be opened or is shorter. Probes decide from these alone.
  bool read_file_head(const char* name, std::span<std::uint8_t> head);
  // The probe of a format whose files begin with a fixed head of N bytes: the head read, decoded
  // and checked; nothing for a shorter file or one of another format.
  template <std::size_t N, class Decode, class Recognised>
  auto probe_fixed_head(const char* name, Decode decode, Recognised recognised)
      -> std::optional<decltype(decode(std::declval<std::span<const std::uint8_t, N>>()))> {
    std::array<std::uint8_t, N> bytes{};
    if (!read_file_head(name, bytes)) return std::nullopt;
    auto header = decode(std::span<const std::uint8_t, N>(bytes));
    if (!recognised(header)) return std::nullopt;
    return header;
  }
  // Open of such a format: S_OK when `probe` finds the named file's header, which is kept.
  template <class Header, class Probe>
  HRESULT open_and_keep_header(const char* name, Header& kept, Probe probe) {
    if (!keep_name(fileName_, name)) return E_INVALIDARG;
    const auto header = probe(fileName_);
    if (!header) return S_FALSE;
    kept = *header;
    return S_OK;
  }
  // Reads a whole file through the translator's stream into `file` and closes it again; E_FAIL
  // when it cannot be read or is larger than any picture (the refusal logged), E_OUTOFMEMORY.
  HRESULT read_whole_file(const char* name, std::vector<std::uint8_t>& file);
  // Hands a loaded picture to the caller, marked with this translator as its source and with
  // the size of the file it came from.
  HRESULT hand_out_loaded(ComPtr<IPixvertImage>& picture, LONG fileSize, IPixvertImage** out);
  // SetCompression and GetCompression of translators with compression choices: through the
  // capability table's compression value, with the edit flag cleared for the call.
  HRESULT set_compression_choice(LONG choice);
  // The same for translators whose compression values are 16-bit: larger choices are declined.
  HRESULT set_16bit_compression_choice(LONG choice);
  HRESULT get_compression_choice(LONG* choice);
  // The number of entries of the translator's option list; 0 when it cannot be built.
  LONG option_choice_count();

  LONG choiceCount_ = 0;  // as CountChoices counted them last

 private:
  TranslatorTraits traits_;
};

}  // namespace pixvert
