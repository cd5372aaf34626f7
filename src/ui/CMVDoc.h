#pragma once
// The one document: the measurement record and the path the standard save
// writes to.
#include <QString>

#include "record/DataFile.h"
#include "record/MeasurementRecord.h"

namespace mivora::ui {

class CMVView;

class CMVDoc {
  public:
    CMVDoc() = default;
    CMVDoc(const CMVDoc&) = delete;
    CMVDoc& operator=(const CMVDoc&) = delete;

    mivora::MeasurementRecord& Record() { return m_record; }
    const mivora::MeasurementRecord& Record() const { return m_record; }

    void SetView(CMVView* view) { m_pView = view; }
    // Asks the view to redraw the graph (the document's update of all views).
    void UpdateAllViews();

    // Where the standard save writes without asking; empty until a first
    // standard save.
    const QString& PathName() const { return m_strPathName; }
    void SetPathName(const QString& path) { m_strPathName = path; }

  private:
    QString m_strPathName;
    mivora::MeasurementRecord m_record;
    CMVView* m_pView = nullptr;
};

}  // namespace mivora::ui
