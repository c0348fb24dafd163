// After a run: the run report (one tab-separated line per address) and the removal of the local
// copies of addresses that failed in this run.
#include <cstdio>

#include "core/base/fileutil.h"
#include "platform/fileops.h"
#include "project/folderguard.h"
#include "project/quarndoc.h"

namespace
{

bool IsSuccess(WORD status)
{
    return status >= 200 && status <= 299;
}

void AppendTime(CBuf& line, DWORD seconds, bool show)
{
    if (show)
        line.Append(CTime(static_cast<int64_t>(seconds)).Format("%m/%d/%Y %H:%M:%S"));
}

const char kBadRedirectText[] = "err:bad_redirect";

void AppendNumber(CBuf& line, long long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%lld", value);
    line.Append(text);
}

} // namespace

void CQuarnDoc::WriteReport()
{
    CActiveAddrDb active(m_db);
    if (m_settings.GetFlag(PS_WRITE_REPORT) && m_host && !GetPathName().IsEmpty()) {
        CString path = GetPathName();
        const int dot = path.ReverseFind('.');
        if (dot > path.ReverseFind('/'))
            path = path.Left(dot);
        m_host->SetReportPath(path + ".rep");
    }
    const CString reportPath = m_host ? m_host->GetReportPath() : CString();
    const int count = m_db.GetRecordCount();
    if (m_sessionStatus.GetCount() < count) {
        const int from = m_sessionStatus.GetCount();
        m_sessionStatus.SetCount(count);
        for (int i = from; i < count; ++i)
            m_sessionStatus[i] = 0;
    }
    if (reportPath.IsEmpty())
        return;
    // Every character is allowed in a file name here: the folders made are the path's own.
    CreateDirectories(reportPath, false);
    CBuf report(0, 0x10000);
    for (int i = 0; i < count; ++i) {
        CAddrRec& rec = *m_db.GetRecord(i);
        const WORD status = rec.GetStatus();
        AppendNumber(report, i);
        report.Append("\t");
        AppendNumber(report, status);
        report.Append("\t");
        AppendNumber(report, rec.GetLinkKind());
        report.Append("\t");
        const bool retrieved = rec.GetRetrievalTime() != 0;
        AppendTime(report, rec.GetRetrievalTime(), retrieved);
        report.Append("\t");
        AppendTime(report, rec.GetServerTime(), retrieved);
        report.Append("\t");
        report.AppendBuf(rec.GetUrlText());
        report.Append("\t");
        report.AppendBuf(rec.GetReferrer()->GetUrlText());
        report.Append("\t");
        if (IsSuccess(status))
            report.AppendBuf(rec.GetLocalPath());
        report.Append("\t");
        report.Append(rec.HasFlag(AF_NEW) ? "m" : " ");
        report.Append("\t");
        if (rec.GetTypeNumber() != 0)
            report.Append(rec.GetTypeName());
        report.Append("\t");
        long long depth = -1;
        if (!rec.IsExternal()) {
            depth = rec.GetDepth();
            if (rec.GetHostNumber() != rec.GetReferrer()->GetHostNumber())
                depth = -depth;
        }
        AppendNumber(report, depth);
        report.Append("\t");
        if (rec.IsRedirect()) {
            if (rec.IsBadRedirect())
                report.Append(kBadRedirectText);
            else
                report.AppendBuf(rec.GetRedirectTarget().GetText());
        }
        report.Append("\r\n");
    }
    // Readers see the last report whole or this one whole, never a part.
    fileops::WriteFileAtomic(reportPath, report.GetData(), static_cast<size_t>(report.GetLength()));
}

int CQuarnDoc::RemoveDeadFiles()
{
    CActiveAddrDb active(m_db);
    const CString folder = GetProjectFolder();
    int removed = 0;
    for (int i = 0; i < m_db.GetRecordCount(); ++i) {
        CAddrRec& rec = *m_db.GetRecord(i);
        const WORD session = rec.GetSessionStatus();
        if (rec.GetLocalFile() == 0 || !IsSuccess(rec.GetStatus()) || session < 400)
            continue;
        CBuf path = rec.GetLocalPath();
        if (!path.IsEmpty() && FileExists(path.GetText()))
            folderguard::DeleteFileInFolder(folder, path.GetText(), false);
        rec.SetLocalFile(0);
        rec.SetStatus(session);
        ++removed;
    }
    if (removed == 0)
        return 0;
    const CString path = GetPathName();
    // Only a project that is on disk as it is now may be emptied and read again; unsaved, the
    // changes of the run would go with it, so its pages are relinked where they are.
    if (SaveProject()) {
        DeleteContents();
        ReloadProject(path);
    }
    RelinkAll();
    return removed;
}
