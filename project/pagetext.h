// Texts that the run writes into stored pages in place of links. Whatever a server put into an
// address or a name, the text can end no attribute value, script string or comment of the page
// it goes into, and a local path names the stored file when a browser opens it.
#pragma once

#include "core/base/buf.h"
#include "core/base/url.h"

namespace pagetext
{

// The full address as text for a page, without any user name or password: each '"', '\'', '<', '>', blank, control byte
// and DEL percent-encoded (the address parser reads the same address back).
CBuf AddressText(const CUrl& url);
// A relative path to a local file as a link: besides the bytes of AddressText, '%', '#', '?' and
// every byte from 0x80 are percent-encoded, so the browser asks for the file by its own name.
CBuf LocalLinkText(const CBuf& path);
// The text as the content of a single-quoted JavaScript string: backslash first, both quotes,
// control bytes and '<' escaped ('<' as \x3C, so that no "</script>" can appear).
CBuf JsString(const char* text);
// A javascript: link as an attribute value: its '%' become %25 and its '&' %26, so that neither
// the attribute's character references nor the browser's decoding of the link change the script
// that was built.
CBuf JavascriptLink(const CBuf& script);

} // namespace pagetext
