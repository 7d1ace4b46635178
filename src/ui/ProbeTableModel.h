// The probe table of the results view: every kept probe (unique probes, then group probes) as rows
// of a model, with a sort and filter model over it. The rows are the probe rows the probe files and
// Python are written from (ResultsData::vRows), not widgets, so a table of 100,000 probes scrolls
// as fast as one of ten.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include "ui/ResultsData.h"

namespace mirovel::ui {

class CProbeTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // kTranscripts: the share of its gene's transcripts holding the probe (runs with a gene map).
    enum Column {
        kTarget, kGene, kKind, kStart, kTm, kGC, kFreeEnergy, kSimilarity, kContMatch, kTranscripts, kSequence, kColumns
    };

    explicit CProbeTableModel(QObject* parent = nullptr);
    void SetResults(ResultsPtr results);
    const ResultsPtr& Results() const { return results; }
    const ProbeFileRow& Probe(int iRow) const { return results->vRows[static_cast<std::size_t>(iRow)]; }
    // Whether some row names the transcripts holding it (a run with a gene map).
    bool HasTranscripts() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    ResultsPtr results;
};

// Sorts on the probes' values (numbers as numbers, ties in report order) and keeps the rows
// whose gene or group name contains the filter text (any case).
class CProbeFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit CProbeFilterModel(CProbeTableModel* source, QObject* parent = nullptr);
    void SetNameFilter(const QString& strText);

protected:
    bool filterAcceptsRow(int iSourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    CProbeTableModel* source;
    QString strFilter;
};

}  // namespace mirovel::ui
