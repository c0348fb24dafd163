// After a run: the run report (one tab-separated line per address) and the removal of the local
// copies of addresses that failed in this run.
#include <cstdio>

#include "core/base/fileutil.h"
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
    if (m_settings.GetFlag(PS_WRITE_REPORT) && m_host) {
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
    CreateDirectories(reportPath, true);
    std::FILE* file = std::fopen(reportPath, "w");
    if (!file)
        return;
    CBuf line(0, 512);
    for (int i = 0; i < count; ++i) {
        CAddrRec& rec = *m_db.GetRecord(i);
        const WORD status = rec.GetStatus();
        line.Empty();
        AppendNumber(line, i);
        line.Append("\t");
        AppendNumber(line, status);
        line.Append("\t");
        AppendNumber(line, rec.GetLinkKind());
        line.Append("\t");
        const bool retrieved = rec.GetRetrievalTime() != 0;
        AppendTime(line, rec.GetRetrievalTime(), retrieved);
        line.Append("\t");
        AppendTime(line, rec.GetServerTime(), retrieved);
        line.Append("\t");
        line.AppendBuf(rec.GetUrlText());
        line.Append("\t");
        line.AppendBuf(rec.GetReferrer()->GetUrlText());
        line.Append("\t");
        if (IsSuccess(status))
            line.AppendBuf(rec.GetLocalPath());
        line.Append("\t");
        line.Append(rec.HasFlag(AF_NEW) ? "m" : " ");
        line.Append("\t");
        if (rec.GetTypeNumber() != 0)
            line.Append(rec.GetTypeName());
        line.Append("\t");
        long long depth = -1;
        if (!rec.IsExternal()) {
            depth = rec.GetDepth();
            if (rec.GetHostNumber() != rec.GetReferrer()->GetHostNumber())
                depth = -depth;
        }
        AppendNumber(line, depth);
        line.Append("\t");
        if (rec.IsRedirect())
            line.AppendBuf(rec.GetRedirectTarget().GetText());
        line.Append("\r\n");
        std::fwrite(line.GetData(), 1, static_cast<size_t>(line.GetLength()), file);
        std::fflush(file);
    }
    std::fclose(file);
}

int CQuarnDoc::RemoveDeadFiles()
{
    CActiveAddrDb active(m_db);
    int removed = 0;
    for (int i = 0; i < m_db.GetRecordCount(); ++i) {
        CAddrRec& rec = *m_db.GetRecord(i);
        const WORD session = rec.GetSessionStatus();
        if (rec.GetLocalFile() == 0 || !IsSuccess(rec.GetStatus()) || session < 400)
            continue;
        CBuf path = rec.GetLocalPath();
        if (!path.IsEmpty() && FileExists(path.GetText()))
            DeleteFilePermanently(path.GetText());
        rec.SetLocalFile(0);
        rec.SetStatus(session);
        ++removed;
    }
    if (removed == 0)
        return 0;
    const CString path = GetPathName();
    SaveProject();
    DeleteContents();
    ReloadProject(path);
    RelinkAll();
    return removed;
}
