// Passphrase protection: the per-file passrecord and the content key of a
// protected compressed file, and the names key that scrambles entry records.
// The compressor and decompressor apply the keys; the roads decide when.
#pragma once

#include <cstdint>

#include "archive/archiveoptions.h"
#include "archive/enginehost.h"
#include "archive/filetable.h"

inline constexpr std::uint8_t protectnone = 0;
inline constexpr std::uint8_t protectfiles = 1;  // block-coded data XORed with packkey
inline constexpr std::uint8_t protectnames = 2;  // entry records XORed with namekey

// S: the sum of the passphrase's characters up to its first zero, each taken
// as a signed 8-bit value whatever the platform's char.
std::int32_t passphrasesum(const passphrasebytes& passphrase);

// Low 8 bits of the sum of all 12 passphrase bytes.
std::uint8_t namekey(const passphrasebytes& passphrase);

// packkey and unpackkey: low 8 bits of the sum of the 12 passphrase bytes and
// the 12 record bytes.
std::uint8_t contentkey(const passphrasebytes& passphrase, const passrecordbytes& record);

// The record of a file of `filesize` bytes: ten bytes of a fixed generator
// seeded with the size (the same file always gives the same record), then
// checkhigh = low 8 bits of S / 256 (truncated toward zero) and checklow =
// low 8 bits of S.
passrecordbytes makepassrecord(const passphrasebytes& passphrase, std::uint32_t filesize);

// Whether the record's check bytes are those of the passphrase.
bool passrecordmatches(const passphrasebytes& passphrase, const passrecordbytes& record);

// For `entry`, whose passrecord holds the 12 bytes read ahead of its data:
// when options.passphrase is empty asks `host` (filepassphrase, with the
// entry's name) and keeps the answer in options when it matches (a wrong
// answer is forgotten, so the next entry asks again). True when the
// passphrase matches the record; an empty passphrase (the host gave no
// answer) never does.
bool checkpassphrase(archivesettings& options, const fileentry& entry, enginehost& host);

// b XOR key when protection is protectnames, else b.
inline std::uint8_t scramblebyte(std::uint8_t b, std::uint8_t protection, std::uint8_t key) {
  return protection == protectnames ? static_cast<std::uint8_t>(b ^ key) : b;
}
