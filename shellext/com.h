// The component model that the context-menu extension and its hosts share:
// result codes, class and interface identifiers, the unknown interface, the
// class factory and the data object. Only what the extension and a shell
// that loads it need; nothing here knows the extension.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = int;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
// The platform's "bad length" (error 24) as an HRESULT: a command line longer
// than the system passes to a program.
constexpr HRESULT E_BADLENGTH = static_cast<HRESULT>(0x80070018);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064);

constexpr bool FAILED(HRESULT result) { return result < 0; }

// A success code whose low 16 bits carry a count.
constexpr HRESULT successcode(unsigned count) { return static_cast<HRESULT>(count & 0xFFFF); }

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {};

  friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

namespace guiddetail {
constexpr unsigned hexdigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  throw "not a hexadecimal digit";  // a compile-time error in a constant expression
}
constexpr std::uint32_t hexvalue(const char* text, int digits) {
  std::uint32_t value = 0;
  for (int i = 0; i < digits; ++i) value = value << 4 | hexdigit(text[i]);
  return value;
}
}  // namespace guiddetail

// The identifier written "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (38 characters).
constexpr GUID guidfromtext(const char (&text)[39]) {
  using guiddetail::hexvalue;
  if (text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-' || text[37] != '}')
    throw "not an identifier in braces";
  GUID guid;
  guid.Data1 = hexvalue(text + 1, 8);
  guid.Data2 = static_cast<std::uint16_t>(hexvalue(text + 10, 4));
  guid.Data3 = static_cast<std::uint16_t>(hexvalue(text + 15, 4));
  guid.Data4[0] = static_cast<std::uint8_t>(hexvalue(text + 20, 2));
  guid.Data4[1] = static_cast<std::uint8_t>(hexvalue(text + 22, 2));
  for (int i = 0; i < 6; ++i) guid.Data4[2 + i] = static_cast<std::uint8_t>(hexvalue(text + 25 + 2 * i, 2));
  return guid;
}

// The registry form of an identifier: braces, upper-case digits.
std::string guidtext(const GUID& guid);

constexpr IID IID_IUnknown = guidfromtext("{00000000-0000-0000-C000-000000000046}");
constexpr IID IID_IClassFactory = guidfromtext("{00000001-0000-0000-C000-000000000046}");
constexpr IID IID_IDataObject = guidfromtext("{0000010E-0000-0000-C000-000000000046}");

// Reference counting and interface queries. Every interface derives from it;
// a query hands out the asked interface with one reference added.
class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;  // objects are destroyed through Release only
};

// The unknown of an object that implements the one interface `interface`,
// identified by `iid`: it answers for that and the unknown, and deletes
// itself with its last reference.
template <typename interface, IID iid>
class singleinterfaceobject : public interface {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (!(riid == IID_IUnknown) && !(riid == iid)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~singleinterfaceobject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

class IClassFactory : public IUnknown {
 public:
  // `outer` non-null asks for an object aggregated by `outer`.
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  // TRUE holds the module loaded until a matching FALSE.
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// Data transfer: the one way a shell hands a selection to an extension.
using CLIPFORMAT = std::uint16_t;
constexpr CLIPFORMAT CF_HDROP = 15;
constexpr std::uint32_t DVASPECT_CONTENT = 1;
constexpr std::uint32_t TYMED_HGLOBAL = 1;

struct FORMATETC {
  CLIPFORMAT cfFormat = 0;
  void* ptd = nullptr;  // target device; always none here
  std::uint32_t dwAspect = 0;
  std::int32_t lindex = 0;
  std::uint32_t tymed = 0;
};

struct droplist;
using HDROP = droplist*;

// A storage medium. Only global memory holding a drop list is carried; the
// receiver gives it back with ReleaseStgMedium.
struct STGMEDIUM {
  std::uint32_t tymed = 0;
  HDROP hGlobal = nullptr;
  IUnknown* pUnkForRelease = nullptr;
};

class IDataObject : public IUnknown {
 public:
  virtual HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) = 0;

 protected:
  ~IDataObject() = default;
};

void ReleaseStgMedium(STGMEDIUM* medium);
