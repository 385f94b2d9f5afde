/*
 * Describes one file of a folder and reads or writes shell links. Make builds a node from a find
 * record, and Renamed splits the name on disk into folder_, name_ and link_, from which StorePath
 * puts the path together again. GetInfo answers from values kept in the node without touching the
 * disk. CreateLink and ResolveLink each make their own COM shell link object, so the calling
 * thread must have COM initialized.
 */
#include "namespace/link_node.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "namespace/node_support.h"
#include "win/com.h"
#include "win/nls.h"
#include "win/shlobj.h"
#include "win/storage.h"
#include "zxr/server_frame.h"

namespace binsrv {

namespace {

constexpr DWORD kSupported = BIN_INFO_NAME | BIN_INFO_TIMES | BIN_INFO_FLAGS | BIN_INFO_IDENTIFIER | BIN_INFO_SIZE |
                             BIN_INFO_KIND;

struct ComReleaser {
  void operator()(IUnknown* object) const { object->Release(); }
};

// A shell link object and its file interface.
struct LinkObject {
  std::unique_ptr<IShellLinkA, ComReleaser> link;
  std::unique_ptr<IPersistFile, ComReleaser> file;

  // When the second interface is refused, link already owns the first one and its destructor
  // releases it, so callers can simply drop the object on false.
  bool Make() {
    IShellLinkA* made = nullptr;
    if (CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                         reinterpret_cast<void**>(&made)) != S_OK ||
        made == nullptr)
      return false;
    link.reset(made);
    IPersistFile* persist = nullptr;
    if (made->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)) != S_OK || persist == nullptr)
      return false;
    file.reset(persist);
    return true;
  }
};

// Length -1 makes the conversion include the terminator, so the buffer has one place more than the
// text and the count is cut by one: "C:\a" returns 5 and is resized to 4. A failed conversion
// returns 0 and gives an empty string.
std::u16string wide(const std::string& text) {
  std::u16string out(text.size() + 1, u'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), int(out.size()));
  out.resize(length > 0 ? std::size_t(length - 1) : 0);
  return out;
}

}  // namespace

bool is_link_name(const std::string& name) {
  // ".lnk" alone is not taken as a link, since no name would be left to show once the ending is
  // cut.
  if (name.size() < 5) return false;
  const std::string tail = name.substr(name.size() - 4);
  // Setting bit 0x20 folds ASCII capitals to small letters: 'L' 0x4C becomes 'l' 0x6C.
  return tail[0] == '.' && (tail[1] | 0x20) == 'l' && (tail[2] | 0x20) == 'n' && (tail[3] | 0x20) == 'k';
}

LinkNode* LinkNode::Make(const std::string& folder, const WIN32_FIND_DATAA& data) {
  if (std::strlen(data.cFileName) >= MAX_PATH) return nullptr;
  return new (std::nothrow) LinkNode(folder, data);
}

LinkNode::LinkNode(const std::string& folder, const WIN32_FIND_DATAA& data)
    : attributes_(data.dwFileAttributes),
      created_(data.ftCreationTime),
      written_(data.ftLastWriteTime),
      size_(size_of(data.nFileSizeHigh, data.nFileSizeLow)) {
  ++zxr::ServerObjectCount;
  Renamed(folder, data.cFileName);
}

LinkNode::~LinkNode() {
  --zxr::ServerObjectCount;
}

// "report.lnk" is kept as "report" with link_ true, while "report.txt" stays whole. The
// constructor relies on this call to fill all three fields.
void LinkNode::Renamed(const std::string& folder, const std::string& fileName) {
  folder_ = folder;
  link_ = is_link_name(fileName);
  const std::string shown = link_ ? fileName.substr(0, fileName.size() - 4) : fileName;
  const std::size_t length = std::min(shown.size(), sizeof name_ - 1);
  std::memcpy(name_, shown.data(), length);
  name_[length] = '\0';
}

HRESULT LinkNode::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_INamespaceNode) *out = static_cast<INamespaceNode*>(this);
  else if (iid == IID_INamespaceStorage) *out = static_cast<INamespaceStorage*>(this);
  else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG LinkNode::AddRef() { return ++refs_; }

ULONG LinkNode::Release() {
  // The count is copied because refs_ no longer exists after the delete.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

std::string LinkNode::Name() const { return name_; }

std::string LinkNode::StorePath() const { return folder_ + name_ + (link_ ? ".lnk" : ""); }

HRESULT LinkNode::GetInfo(BinItemInfo* info) {
  HRESULT result = S_OK;
  // This also settles a null record and mask 0, so the lines below can read info and test its
  // bits.
  if (answer_supported(info, kSupported, &result)) return result;
  put_name(info, name_);
  if ((info->mask & BIN_INFO_TIMES) != 0) {
    info->created = created_;
    info->written = written_;
  }
  if ((info->mask & BIN_INFO_FLAGS) != 0) info->flags = flags_of_attributes(attributes_) | (link_ ? BIN_FLAG_LINK : 0);
  put_identifier(info, folder_, std::string(name_) + (link_ ? ".lnk" : ""));
  if ((info->mask & BIN_INFO_SIZE) != 0) info->size = size_;
  if ((info->mask & BIN_INFO_KIND) != 0) info->kind = BIN_ITEM_FILE;
  return S_OK;
}

HRESULT LinkNode::GetStorePath(char* path) {
  if (path == nullptr) return E_POINTER;
  const std::string whole = StorePath();
  // The terminator must fit too, so the longest path handed out has MAX_PATH - 1 characters.
  if (whole.size() >= MAX_PATH) return E_FAIL;
  std::memcpy(path, whole.c_str(), whole.size() + 1);
  return S_OK;
}

HRESULT LinkNode::GetPath(char* path) {
  if (path == nullptr) return E_POINTER;
  return link_ ? ResolveLink(path) : GetStorePath(path);
}

HRESULT LinkNode::Reserved5() { return E_FAIL; }

HRESULT LinkNode::CreateLink(const char* target) {
  if (target == nullptr || std::strlen(target) >= MAX_PATH) return E_FAIL;
  LinkObject object;
  if (!object.Make() || object.link->SetPath(target) != S_OK) return E_FAIL;
  const std::string store = folder_ + name_ + ".lnk";
  if (object.file->Save(wide(store).c_str(), TRUE) != S_OK) return E_FAIL;
  // Set only after the save, so that a failed attempt leaves StorePath unchanged; from here on it
  // names the new ".lnk" file.
  link_ = true;
  return S_OK;
}

HRESULT LinkNode::ResolveLink(char* target) const {
  if (target == nullptr) return E_POINTER;
  LinkObject object;
  if (!link_ || !object.Make() || object.file->Load(wide(StorePath()).c_str(), STGM_READ) != S_OK) return E_FAIL;
  // Read into a local buffer first, so the caller's text is untouched on failure. A link without a
  // file path does not give S_OK here and ends as E_FAIL.
  char path[MAX_PATH] = {};
  if (object.link->GetPath(path, MAX_PATH, nullptr, 0) != S_OK || path[0] == '\0') return E_FAIL;
  std::memcpy(target, path, std::strlen(path) + 1);
  return S_OK;
}

}  // namespace binsrv
