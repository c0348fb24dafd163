// Character references in address and query texts: named ones (&amp;, &eacute;, ...) and decimal
// ones (&#65;), replaced in place by the single byte each stands for.
#pragma once

class CBuf;

// Replaces the named references of the reference table by their Latin-1 byte (&nbsp; by a
// blank). A name counts when ';', a byte that is neither letter nor digit, or the end follows it.
void DecodeNamedCharRefs(CBuf& buf);

// Replaces "&#", its decimal digits and an optional ';' by the low 8 bits of the number
// (0 without digits). A produced '&' is looked at again, so "&#38;#65;" gives "A".
void DecodeNumericCharRefs(CBuf& buf);
