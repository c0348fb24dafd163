// FTP retrieval: the pieces of the passive-mode dialogue that CConnection::FtpRetrieve runs on a
// connection's control socket (core/ftp.cpp), kept apart so that they can be checked alone.
#pragma once

#include "core/base/buf.h"

class CUrl;

// The password sent with the "anonymous" login: a text in the form of an e-mail address.
extern const char FTP_ANONYMOUS_PASSWORD[];

// A reply grows to this size at most; a longer one counts as unreadable.
constexpr int FTP_MAX_REPLY = 1024 * 1024;

// The path sent with RETR and LIST: the address's request target with every "%" escape of two
// hexadecimal digits decoded to its byte. False when the decoded path holds CR, LF or NUL, which
// would end the command early and start another.
bool FtpPathOf(const CUrl& url, CBuf& path);

// The code at the start of a reply: its three leading digits, or -1 when it does not begin
// with three digits.
int FtpReplyCode(const CBuf& reply);

// True once the reply text is complete: a one-line reply ends with CR LF; a multi-line reply
// ("123-" first) ends with a line that begins with its code and a blank, ended by CR LF.
bool FtpReplyComplete(const CBuf& reply, int code);

// The data port of a PASV reply: the fifth and sixth numbers between the first '(' and the
// first ')' after it, separated by commas or blanks, as fifth * 256 + sixth. 0 when the
// parentheses or the numbers are missing or a number is above 255. The four address numbers
// are not used: the data connection goes to the control connection's peer.
int FtpPasvPort(const CBuf& reply);
