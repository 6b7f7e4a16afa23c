// The one class of shkvrext: the shell hands it a selection, it adds the
// archiver's items to the context menu, describes them, and starts the
// dialog program for the one picked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shellext/shellinterfaces.h"

class ContextMenuExtension final : public IShellExtInit, public IContextMenu {
 public:
  // A new object queried for `riid`. With `outer` it is aggregated: its
  // interfaces then count and query through `outer`, which must ask for the
  // object's own unknown (the class factory makes sure).
  static HRESULT create(IUnknown* outer, REFIID riid, void** object);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY progid) override;
  HRESULT QueryContextMenu(HMENU menu, unsigned indexMenu, unsigned idCmdFirst, unsigned idCmdLast,
                           unsigned flags) override;
  HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) override;
  HRESULT GetCommandString(std::uintptr_t idCmd, unsigned type, unsigned* reserved, char* name,
                           unsigned size) override;

 private:
  // The object's own unknown: the one that counts its references and
  // answers for exactly the two interfaces.
  class ownunknown final : public IUnknown {
   public:
    explicit ownunknown(ContextMenuExtension& owner) : owner_(owner) {}
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

   private:
    ContextMenuExtension& owner_;
  };

  explicit ContextMenuExtension(IUnknown* outer);
  ~ContextMenuExtension();

  // The archive kind the commands act on: the one that chose the menu, else
  // the first path's own; -1 with no paths.
  int commandkind() const;

  ownunknown own_;
  IUnknown* controlling_;  // the aggregating object, or own_
  ULONG references_ = 0;   // a plain count: an object lives in one apartment

  std::vector<std::string> fileList;  // the paths of the last Initialize
  std::string selectionType;          // set by QueryContextMenu: "normal", "kvz", "xml" or "ba"
  HBITMAP menuBitmap;
};
