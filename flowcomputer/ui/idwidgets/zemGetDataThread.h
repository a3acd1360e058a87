#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "common/threads/zemProgressThread.h"
#include "ids/zemIdValue.h"

class zemComms;
class zemFlowComputer;
class zemIdType;

// One value read from the unit; the id belongs to the unit's dictionary.
struct zemIdValueRecord
{
    explicit zemIdValueRecord(zemIdType* id) : id(id) {}
    zemIdType* id;
    zemIdValue value;
};

// Reads current values from the unit: a whole data area (kind 1 active,
// 2 battery data) in one raw block, or the ids of an id report (kind 0)
// through the unit's id-transfer list. The caller closes and releases the
// channel and sets this thread as its progress monitor; the thread opens it
// first when asked, so a unit that does not answer holds no window.
class zemGetDataThread : public zemProgressThread
{
public:
    // The most a data area can hold; the unit's value areas are a small
    // fraction of this.
    static constexpr uint32_t MAX_AREA_SIZE = 64u << 20;

    zemGetDataThread() = default;
    ~zemGetDataThread() override;
    zemGetDataThread(const zemGetDataThread&) = delete;
    zemGetDataThread& operator=(const zemGetDataThread&) = delete;

    // Kind 1 and 2 also set the system-information key and the area name.
    void Setup(zemFlowComputer* unit, zemComms* channel, int kind, const std::vector<zemIdType*>& ids);

    void SetOpenFirst(bool openFirst) { m_openFirst = openFirst; }
    bool OpenFailed() const { return m_openFailed; }
    bool IsOk() const { return m_ok; }
    // Kept by the thread; in the order they were read.
    const std::vector<zemIdValueRecord*>& GetResults() const { return m_results; }
    const wxString& GetSystemInfoKey() const { return m_key; }
    const wxString& GetDataArea() const { return m_area; }

protected:
    ExitCode Work() override;

private:
    void ReadArea();
    void ReadReport();
    void Fail(const wxString& text);

    zemFlowComputer* m_unit = nullptr;
    zemComms* m_channel = nullptr;
    bool m_ok = false;
    bool m_openFirst = false;
    bool m_openFailed = false;
    std::vector<zemIdType*> m_ids;
    std::vector<zemIdValueRecord*> m_results;
    wxString m_key;
    wxString m_area;
    int m_kind = 0;
};
