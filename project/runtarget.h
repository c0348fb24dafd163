// CRunTarget: where the workers of one run send their messages (connection states, server
// addresses, finished requests, found links, finished scans), handed to the document on the user
// interface thread. Scans on workers hand their links over in runs (WM_SCAN_LINKS), each link
// answered as its own WM_SCAN_LINK would be. Each run has a target of its own, made at Start and destroyed once the run
// has ended and its workers have reported, so an answer that comes after its run finds no target and changes nothing.
// The document keeps one more, for the scans it runs on this thread itself.
#pragma once

#include "platform/message.h"
#include "platform/types.h"

class CQuarnDoc;

class CRunTarget : public CMsgTarget
{
public:
    CRunTarget(CQuarnDoc& doc, DWORD runNumber);
    ~CRunTarget() override;

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    DWORD GetRunNumber() const { return m_runNumber; }
    // Connections started for this run that have not yet reported done.
    int GetOutstanding() const { return m_outstanding; }
    void OnConnectionStarted() { ++m_outstanding; }

private:
    CQuarnDoc& m_doc;
    DWORD m_runNumber;
    int m_outstanding = 0;
};
