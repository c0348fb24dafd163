// The record and document members that name local files: each calls into project/localname.cpp
// with the active database and, when that is the document's, its settings, project path and folder.
#include "project/localname.h"
#include "project/quarndoc.h"

namespace
{

CAddrDb& ActiveDb()
{
    return *g_pActiveAddrDb;
}

// The document whose database is the active one, or null (a scratch database, tests, tools).
CQuarnDoc* OwningDoc()
{
    return g_pQuarnDoc && g_pActiveAddrDb == &g_pQuarnDoc->m_db ? g_pQuarnDoc : nullptr;
}

// Runs op with the owning document's namer (its settings and project path; numbers are given), or
// else with a read-only one under the default settings.
template <class Op> CBuf WithNamer(Op op)
{
    if (!g_pActiveAddrDb)
        return CBuf();
    if (CQuarnDoc* doc = OwningDoc()) {
        CLocalNamer namer(doc->m_settings, doc->m_db, doc->GetPathName().GetLength());
        return op(namer);
    }
    CLocalNamer namer(localname::DefaultSettings(), ActiveDb());
    return op(namer);
}

} // namespace

CBuf CAddrRec::GetLocalName()
{
    return WithNamer([this](CLocalNamer& namer) { return namer.LocalName(*this); });
}

CBuf CAddrRec::GetRelativePath()
{
    return WithNamer([this](CLocalNamer& namer) { return namer.RelativePath(*this); });
}

CBuf CAddrRec::GetLocalPath()
{
    CQuarnDoc* doc = OwningDoc();
    if (!doc)
        return CBuf();
    return localname::LocalPath(doc->GetProjectFolder(), GetRelativePath());
}

CBuf CAddrRec::GetServerFolder() const
{
    return CLocalNamer::ServerFolder(*this);
}

CBuf CAddrRec::GetPathAndFile() const
{
    return CLocalNamer::PathAndFile(*this);
}

LONG CQuarnDoc::AssignLocalFileNumber(CAddrRec& rec)
{
    return CLocalNamer(m_settings, m_db, m_pathName.GetLength()).Assign(rec);
}
