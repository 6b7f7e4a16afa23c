// The context-menu class: its menus, parameter strings and help texts.
#include "shellext/contextmenuextension.h"

#include <algorithm>
#include <array>
#include <new>

#include "shellext/contextcommands.h"
#include "shellext/droplist.h"
#include "shellext/module.h"
#include "shellext/shellexecute.h"
#include "shellext/shkvrextresources.h"

namespace {

// Indexed by archive kind, so the order must match ordinaryselection, kvzarchive, xmlheader and
// badatafile. QueryContextMenu stores the entry for the kind whose menu it built, and commandkind
// turns it back into that kind by its position.
constexpr std::array<const char*, 4> selectiontypes = {"normal", "kvz", "xml", "ba"};

// Copies at most size - 1 characters and then a terminator, so "Extract all files here" copied
// into a size of 10 gives "Extract a". A size of 0 writes nothing. Each byte is widened through
// unsigned char, which matches the ASCII-only help texts.
template <typename character>
void copytext(std::string_view text, character* buffer, unsigned size) {
  if (size == 0) return;
  std::size_t copied = std::min<std::size_t>(text.size(), size - 1);
  for (std::size_t i = 0; i < copied; ++i) buffer[i] = static_cast<character>(static_cast<unsigned char>(text[i]));
  buffer[copied] = 0;
}

}  // namespace

// A temporary reference is held across the query. If the query fails, the Release brings the count
// back to zero and deletes the object. If it succeeds, the one reference the query added remains.
// With `outer`, riid must be IID_IUnknown so that this reference lands in own_'s count.
HRESULT ContextMenuExtension::create(IUnknown* outer, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  ContextMenuExtension* made = new (std::nothrow) ContextMenuExtension(outer);
  if (made == nullptr) return E_OUTOFMEMORY;
  made->own_.AddRef();
  HRESULT result = made->own_.QueryInterface(riid, object);
  made->own_.Release();
  return result;
}

// own_ is declared before controlling_, so &own_ is already built when controlling_ takes it. The
// module lock keeps DllCanUnloadNow answering S_FALSE while the object lives.
ContextMenuExtension::ContextMenuExtension(IUnknown* outer)
    : own_(*this),
      controlling_(outer != nullptr ? outer : &own_),
      menuBitmap(LoadBitmapA(moduleinstancehandle(), IDB_MENUBITMAP)) {
  lockmodule();
}

ContextMenuExtension::~ContextMenuExtension() {
  // Drops only this object's reference to the bitmap; menu items given it keep their own
  // references.
  DeleteObject(menuBitmap);
  unlockmodule();
}

// IID_IUnknown is counted by own_ itself. The two shell interfaces are counted through
// controlling_, so an aggregating object holds this one's life. Any other riid leaves *object
// null.
HRESULT ContextMenuExtension::ownunknown::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown) {
    AddRef();
    *object = static_cast<IUnknown*>(this);
  } else if (riid == IID_IShellExtInit) {
    owner_.controlling_->AddRef();
    *object = static_cast<IShellExtInit*>(&owner_);
  } else if (riid == IID_IContextMenu) {
    owner_.controlling_->AddRef();
    *object = static_cast<IContextMenu*>(&owner_);
  } else {
    return E_NOINTERFACE;
  }
  return S_OK;
}

ULONG ContextMenuExtension::ownunknown::AddRef() { return ++owner_.references_; }

// Returns the local count because owner_, which holds the counter, may already be deleted.
ULONG ContextMenuExtension::ownunknown::Release() {
  ULONG left = --owner_.references_;
  if (left == 0) delete &owner_;
  return left;
}

// When the object is not aggregated, controlling_ is own_, so these forward to the same
// references_.
HRESULT ContextMenuExtension::QueryInterface(REFIID riid, void** object) {
  return controlling_->QueryInterface(riid, object);
}
ULONG ContextMenuExtension::AddRef() { return controlling_->AddRef(); }
ULONG ContextMenuExtension::Release() { return controlling_->Release(); }

HRESULT ContextMenuExtension::Initialize(PCIDLIST_ABSOLUTE, IDataObject* data, HKEY) {
  // Clears the previous selection first, so a failed call leaves no stale paths for the menu and
  // command calls.
  fileList.clear();
  selectionType.clear();
  if (data == nullptr) return E_FAIL;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium;
  if (FAILED(data->GetData(&format, &medium))) return E_FAIL;
  // Releases the medium on every exit once GetData has succeeded, including the bad_alloc path.
  struct releaser {
    STGMEDIUM& medium;
    ~releaser() { ReleaseStgMedium(&medium); }
  } release{medium};
  if (medium.tymed != TYMED_HGLOBAL || medium.hGlobal == nullptr) return E_FAIL;
  try {
    unsigned count = DragQueryFileA(medium.hGlobal, 0xFFFFFFFFu, nullptr, 0);
    std::vector<char> buffer;
    for (unsigned index = 0; index < count; ++index) {
      // Each path whole, however long: ask its length first.
      unsigned length = DragQueryFileA(medium.hGlobal, index, nullptr, 0);
      // One more than the length leaves room for the terminator. A 12-character path gets a buffer
      // of 13 and yields a 12-character string.
      buffer.resize(length + std::size_t{1});
      unsigned copied = DragQueryFileA(medium.hGlobal, index, buffer.data(), length + 1);
      fileList.emplace_back(buffer.data(), copied);
    }
  } catch (const std::bad_alloc&) {
    // A partial list is discarded rather than offered.
    fileList.clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT ContextMenuExtension::QueryContextMenu(HMENU menu, unsigned indexMenu, unsigned idCmdFirst,
                                               unsigned idCmdLast, unsigned flags) {
  // Only the low four bits are compared, so other flag bits do not stop the items from being
  // added.
  unsigned mode = flags & 0xF;
  // In other modes, no items are added.
  if (mode != CMF_NORMAL && mode != CMF_EXPLORE) return successcode(0);
  if (menu == nullptr) return E_INVALIDARG;
  if (fileList.empty()) return successcode(0);
  int kind = selectionkind(fileList.front());
  unsigned needed = kind == ordinaryselection ? ordinarycommands : archivecommands;
  // The shell's range of ids must hold every id the table and the commands use.
  if (idCmdLast < idCmdFirst || idCmdLast - idCmdFirst < needed - 1) return successcode(0);

  try {
    unsigned position = indexMenu;
    auto separator = [&] {
      if (InsertMenuA(menu, position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr)) ++position;
    };
    auto item = [&](const std::string& text, unsigned id) {
      // position advances only after a successful insertion, so each bitmap is set on the item
      // just inserted and a failed item leaves no gap.
      if (!InsertMenuA(menu, position, MF_BYPOSITION | MF_STRING, idCmdFirst + id, text.c_str())) return;
      SetMenuItemBitmaps(menu, position, MF_BYPOSITION, menuBitmap, nullptr);
      ++position;
    };
    // A pop-up that cannot be made is left out; the ids after it keep their values.
    auto popup = [&](const char* text, unsigned firstid) {
      HMENU submenu = CreatePopupMenu();
      if (submenu == nullptr) return;
      for (unsigned i = 0; i < compresstypes.size(); ++i)
        InsertMenuA(submenu, i, MF_BYPOSITION | MF_STRING, idCmdFirst + firstid + i, compresstypes[i]);
      // If the insertion fails, the submenu was not taken, so it is destroyed here.
      if (!InsertMenuA(menu, position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<std::uintptr_t>(submenu), text)) {
        DestroyMenu(submenu);
        return;
      }
      SetMenuItemBitmaps(menu, position, MF_BYPOSITION, menuBitmap, nullptr);
      ++position;
    };

    if (kind == ordinaryselection) {
      std::string name(menuname(fileList.front()));
      separator();
      item("Open Kavrel...", 0);
      item("Create \"" + name + ".kvz\"", 1);
      item("Create \"" + name + ".ba\"", 2);
      // The pop-up at 3 covers ids 3 to 8, one per compress type, and the one at 9 covers ids 9 to
      // 14. These match the createoptions entries for those ids.
      popup("Create internal archive compress type", 3);
      popup("Create external archive compress type", 9);
      item("Kavrel XML file structure only", 15);
      separator();
    } else {
      separator();
      item("Extract all files", 0);
      item("Extract to /kavrel...", 1);
      item("View Archive Info...", 2);
      separator();
    }
    // Recorded only after the menu is built. commandkind reads it back later.
    selectionType = selectiontypes[static_cast<std::size_t>(kind)];
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Reports the whole id span, `needed`, whether or not every item went in.
  return successcode(needed);
}

int ContextMenuExtension::commandkind() const {
  for (std::size_t kind = 0; kind < selectiontypes.size(); ++kind)
    if (selectionType == selectiontypes[kind]) return static_cast<int>(kind);
  // The fallback is used when QueryContextMenu has not run since the last Initialize, which
  // cleared selectionType.
  return fileList.empty() ? -1 : selectionkind(fileList.front());
}

HRESULT ContextMenuExtension::InvokeCommand(CMINVOKECOMMANDINFO* info) {
  // A verb text must not be read as an id: its address's low bits would pick a command.
  if (info == nullptr || isverbtext(info->lpVerb)) return E_INVALIDARG;
  // The id is an offset from idCmdFirst, taken from the low 16 bits.
  unsigned id = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(info->lpVerb) & 0xFFFF);
  // For an archive selection, ids 3 to 15 are not rejected. They take createoptions with only the
  // first path.
  if (id >= ordinarycommands) return E_INVALIDARG;
  if (fileList.empty()) return E_FAIL;
  try {
    std::string parameters = commandparameters(id, commandkind(), fileList);
    // A missing program is not reported; a selection too long for one
    // command line is, so that the shell can tell the user why nothing
    // started.
    if (ShellExecuteA(nullptr, "open", dialogprogram, parameters.c_str(), nullptr, SW_SHOW) == SE_ERR_BADLENGTH)
      return E_BADLENGTH;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT ContextMenuExtension::GetCommandString(std::uintptr_t idCmd, unsigned type, unsigned*, char* name,
                                               unsigned size) {
  if (type != GCS_HELPTEXTA && type != GCS_HELPTEXTW) return E_INVALIDARG;
  // A null buffer with size 0 is allowed and receives nothing.
  if (name == nullptr && size != 0) return E_POINTER;
  int kind = commandkind();
  // With no paths, or an id that has no text (such as 20), an empty text is copied, which is just
  // the terminator.
  std::string_view text = kind < 0 ? std::string_view() : helptext(kind, idCmd);
  if (type == GCS_HELPTEXTA) copytext(text, name, size);
  else copytext(text, reinterpret_cast<char16_t*>(name), size);
  return S_OK;
}
