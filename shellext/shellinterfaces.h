// The shell's two extension interfaces: extension-init, through which the
// shell hands over the selection, and context-menu, through which it asks
// for items, their help texts, and runs the one picked.
#pragma once

#include <cstdint>

#include "shellext/com.h"
#include "shellext/menu.h"

constexpr IID IID_IShellExtInit = guidfromtext("{000214E8-0000-0000-C000-000000000046}");
constexpr IID IID_IContextMenu = guidfromtext("{000214E4-0000-0000-C000-000000000046}");

struct itemidlist;                 // a folder of the shell's namespace; never used here
struct progidkey;                  // a registry key of the selection's type; never used here
using PCIDLIST_ABSOLUTE = const itemidlist*;
using HKEY = progidkey*;

class IShellExtInit : public IUnknown {
 public:
  virtual HRESULT Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY progid) = 0;

 protected:
  ~IShellExtInit() = default;
};

// QueryContextMenu flags: the low four bits are the menu mode.
constexpr unsigned CMF_NORMAL = 0x0;
constexpr unsigned CMF_DEFAULTONLY = 0x1;
constexpr unsigned CMF_VERBSONLY = 0x2;
constexpr unsigned CMF_EXPLORE = 0x4;

// GetCommandString request types.
constexpr unsigned GCS_VERBA = 0;
constexpr unsigned GCS_HELPTEXTA = 1;
constexpr unsigned GCS_VALIDATEA = 2;
constexpr unsigned GCS_VERBW = 4;
constexpr unsigned GCS_HELPTEXTW = 5;
constexpr unsigned GCS_VALIDATEW = 6;

struct CMINVOKECOMMANDINFO {
  ULONG cbSize = sizeof(CMINVOKECOMMANDINFO);
  ULONG fMask = 0;
  void* hwnd = nullptr;
  // A command id (offset from the first id) in its low 16 bits with the
  // higher bits clear, or a verb text.
  const char* lpVerb = nullptr;
  const char* lpParameters = nullptr;
  const char* lpDirectory = nullptr;
  int nShow = 0;
};

// The lpVerb that carries command id `id`.
inline const char* commandverb(unsigned id) {
  return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(id & 0xFFFF));
}
inline bool isverbtext(const char* verb) { return (reinterpret_cast<std::uintptr_t>(verb) >> 16) != 0; }

class IContextMenu : public IUnknown {
 public:
  // Adds items to `menu` from position `indexMenu`, with command ids from
  // `idCmdFirst` to `idCmdLast`; the code of the result is the ids used.
  virtual HRESULT QueryContextMenu(HMENU menu, unsigned indexMenu, unsigned idCmdFirst, unsigned idCmdLast,
                                   unsigned flags) = 0;
  virtual HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) = 0;
  // `name` holds `size` characters: bytes for the ANSI types, UTF-16 units
  // (char16_t) for the wide ones.
  virtual HRESULT GetCommandString(std::uintptr_t idCmd, unsigned type, unsigned* reserved, char* name,
                                   unsigned size) = 0;

 protected:
  ~IContextMenu() = default;
};
