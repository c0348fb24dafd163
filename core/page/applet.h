// Names of further classes that an applet's class file uses, found by two byte-pattern searches
// over the raw file (descriptors "Lname;" and UTF-8 constants of the class's own package); no
// class-file parser is involved, so damaged or hostile bytes only yield fewer names.
#pragma once

#include "core/base/buf.h"
#include "core/base/url.h"

// The package path of a class from its file name: for a dotted name such as "pkg.sub.Main.class"
// the name without its last two dot-separated parts, dots turned into '/', with a '/' at the end
// ("pkg/sub/"); empty for a name with one dot or none.
CBuf GetClassPackagePath(const char* fileName);

// Appends to names, in the order found, the class file names to look for beside the class whose
// bytes and file name (the last segment of its address, e.g. "Main.class" or "pkg.Main.class")
// are given. Each name is to be resolved against the class's own address: "fphoverx.class" for
// "fphover.class"; "name.class" for every descriptor outside "java/" (with the package's '/'
// turned into '.' when it lies in the class's package); and, for a class in a package, every
// UTF-8 constant naming a class of that package that is followed by another UTF-8 constant,
// except the class itself. Names holding a control byte are never given.
void FindClassFileNames(const CBuf& bytes, const char* fileName, CBufArray& names);

// Resolves what FindClassFileNames gives against the class's own address (no "http://"
// completion) and appends each one of a known scheme to links. The caller reports them as kind 6
// links of the page that referred to the class, and only when that referrer is an HTML page.
void FindClassFileLinks(const CBuf& bytes, const CUrl& classAddress, CGrowArray<CUrl>& links);
