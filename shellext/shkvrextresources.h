// The identifiers and resources of shkvrext.
#pragma once

#include "shellext/com.h"
#include "shellext/moduleresources.h"

// A single spelling of each GUID serves both the registry script, through string concatenation,
// and the constexpr parse below.
#define KAVREL_CLSID_TEXT "{6A1C2E47-3B9D-4F08-8E25-1D7C94B0A3F6}"
#define KAVREL_LIBID_TEXT "{0B8E5D21-7C44-4A9E-B613-52F0C8D7E194}"

constexpr CLSID CLSID_Kavrel = guidfromtext(KAVREL_CLSID_TEXT);
constexpr GUID LIBID_SHKVREXTLib = guidfromtext(KAVREL_LIBID_TEXT);

constexpr unsigned IDR_TYPELIBRARY = 1;
constexpr unsigned IDS_PROJNAME = 100;
// This id is the key that registryscripts uses to find the script.
constexpr unsigned IDR_KAVREL = 101;  // the registry script
constexpr unsigned IDI_KAVREL = 208;
constexpr unsigned IDB_MENUBITMAP = 213;
constexpr unsigned VS_VERSION_INFO = 1;

// Defined in shkvrextresources.cpp.
extern const moduleresources shkvrextresources;
