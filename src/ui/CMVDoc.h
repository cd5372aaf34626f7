#pragma once
// The one document: the measurement record and the path the standard save
// writes to.
#include <QString>

#include "record/DataFile.h"
#include "record/MeasurementRecord.h"

namespace mivora::ui {

class CMVDoc {
  public:
    CMVDoc() = default;
    CMVDoc(const CMVDoc&) = delete;
    CMVDoc& operator=(const CMVDoc&) = delete;

    mivora::MeasurementRecord& Record() { return m_record; }
    const mivora::MeasurementRecord& Record() const { return m_record; }

    // Where the standard save writes without asking; empty until a first
    // standard save.
    const QString& PathName() const { return m_strPathName; }
    void SetPathName(const QString& path) { m_strPathName = path; }

  private:
    QString m_strPathName;
    mivora::MeasurementRecord m_record;
};

}  // namespace mivora::ui
