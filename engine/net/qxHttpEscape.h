// The master server's escaping of raw bytes in request bodies and answers: a '$' and two hexadecimal digits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bytes below 32, above 126 and '$' become "$%02X". With formSafe, also the characters a form-urlencoded
// body gives meaning to ('&', '=', '+', '%', ';', '"') and the answer items' brackets ('<', '>'), so user text
// can never add or split form fields, nor end an item early when the server sends it back;
// the server decodes "$hh" for any byte, so this stays readable by it.
std::string EscapeBytes(const uint8_t* bytes, int32_t length, bool formSafe);

// "$Z" ends the data; '$' and two hexadecimal digits of either case give that byte; anything else, a '$'
// without two digits included, stands for itself. The result is never longer than the text.
std::vector<uint8_t> UnescapeText(const char* text, int32_t length);
