/*
 * Presents the rows of a shared results object as an eleven-column table and puts a proxy over it
 * that filters by name and sorts on the stored values. The table model formats each cell on demand
 * from its row. It resets wholesale when SetResults swaps the results, and with no results it
 * shows no rows. The proxy reads rows back by source row number through the model's Probe
 * accessor, so its filter and comparisons use the values themselves, not the shown text.
 */
#include "ui/ProbeTableModel.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace mirovel::ui {
namespace {

// The share of its gene's transcripts that hold the probe ("k/m"), then k, for sorting; -1 without.
std::pair<double, long> CoverageShare(const ProbeFileRow& row) {
    // Example: "3/4" gives (0.75, 3), so "1/2" and "2/4" tie on share and then sort by count; no
    // transcripts, unparsable text or an m of 0 give -1, below every real share.
    long k = 0, m = 0;
    if (!row.bTranscripts || std::sscanf(row.strTranscriptCoverage.c_str(), "%ld/%ld", &k, &m) != 2 || m <= 0)
        return {-1.0, 0};
    return {static_cast<double>(k) / static_cast<double>(m), k};
}

}  // namespace

CProbeTableModel::CProbeTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void CProbeTableModel::SetResults(ResultsPtr newResults) {
    // The reset makes views and the proxy drop every cached row before the new rows are read.
    beginResetModel();
    results = std::move(newResults);
    endResetModel();
}

int CProbeTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: child indexes have no rows, and null results give none.
    return parent.isValid() || !results ? 0 : static_cast<int>(results->vRows.size());
}

bool CProbeTableModel::HasTranscripts() const {
    return results && std::any_of(results->vRows.begin(), results->vRows.end(),
                                  [](const ProbeFileRow& row) { return row.bTranscripts; });
}

int CProbeTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant CProbeTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !results) return QVariant();
    const ProbeFileRow& p = Probe(index.row());
    // Text columns align left, numeric ones right.
    if (role == Qt::TextAlignmentRole) {
        const int c = index.column();
        return c == kTarget || c == kGene || c == kKind || c == kSequence ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                                         : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Only group probes have a tooltip on Kind, and only rows with transcripts have one on
    // Transcripts listing them.
    if (role == Qt::ToolTipRole && index.column() == kKind && p.bGroup)
        return QStringLiteral("Group probe: similarity, free energy and contiguous match towards the closest gene "
                              "outside the group");
    if (role == Qt::ToolTipRole && index.column() == kTranscripts && p.bTranscripts)
        return QString::fromStdString(p.strTranscripts);
    if (role != Qt::DisplayRole) return QVariant();
    switch (index.column()) {
        case kTarget: return QString::fromStdString(p.strTarget);
        case kGene: return QString::fromStdString(p.strGene);
        case kKind: return p.bGroup ? QStringLiteral("group") : QStringLiteral("unique");
        // Start is stored from 0 and shown from 1: an iStart of 0 shows 1.
        case kStart: return p.iStart + 1;
        // A run's own numbers with a decimal; a report's whole numbers as it printed them.
        case kTm: return results->bExactNumbers ? QVariant(QString::number(p.dTm, 'f', 1)) : QVariant(static_cast<int>(p.dTm));
        // As for Tm: a run's 52.46 shows 52.5, and a report's 52.0 shows 52 through the int cast.
        case kGC:
            return results->bExactNumbers ? QVariant(QString::number(p.dGcPercent, 'f', 1))
                                          : QVariant(static_cast<int>(p.dGcPercent));
        // These cells are text, so they would sort as strings; lessThan compares the numbers
        // instead.
        case kFreeEnergy: return QString::number(p.dFreeEnergy, 'f', 2);
        case kSimilarity: return QString::number(p.dMaxSimilarity, 'f', 2);
        case kContMatch: return p.iMaxContMatch;
        case kTranscripts: return QString::fromStdString(p.strTranscriptCoverage);
        case kSequence:
            // The oligo as the probe files write it: antisense, with the added sequences.
            return QString::fromStdString(results->oligoForm.IsPlain() ? p.strSequence
                                                                       : OligoText(p.strSequence, results->oligoForm));
        default: return QVariant();
    }
}

QVariant CProbeTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    // Rows are numbered from 1, and sections outside the eleven columns get no header.
    if (orientation == Qt::Vertical) return section + 1;
    static const char* const kNames[kColumns] = {"Gene / group", "Gene",        "Kind",       "Start",
                                                 "Tm",           "GC %",        "Free energy", "Similarity",
                                                 "Cont. match",  "Transcripts", "Sequence"};
    return section >= 0 && section < kColumns ? QString::fromLatin1(kNames[section]) : QVariant();
}

CProbeFilterModel::CProbeFilterModel(CProbeTableModel* sourceModel, QObject* parent)
    : QSortFilterProxyModel(parent), source(sourceModel) {
    setSourceModel(sourceModel);
}

void CProbeFilterModel::SetNameFilter(const QString& strText) {
    // Trimmed, so a filter of spaces alone shows every row.
    strFilter = strText.trimmed();
    // Re-runs filterAcceptsRow over every source row without resetting the source model.
    invalidateFilter();
}

bool CProbeFilterModel::filterAcceptsRow(int iSourceRow, const QModelIndex&) const {
    if (strFilter.isEmpty()) return true;
    const ProbeFileRow& p = source->Probe(iSourceRow);
    // Example: the filter "abc" keeps a row whose gene is "xABCy".
    return QString::fromStdString(p.strTarget).contains(strFilter, Qt::CaseInsensitive) ||
           QString::fromStdString(p.strGene).contains(strFilter, Qt::CaseInsensitive);
}

bool CProbeFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const ProbeFileRow& a = source->Probe(left.row());
    const ProbeFileRow& b = source->Probe(right.row());
    // Equal values keep the report order: the row number decides last.
    const auto byRow = [&] { return left.row() < right.row(); };
    // Generic so that each case compares its own type: strings, bools, ints, doubles or coverage
    // pairs.
    const auto cmp = [&](auto x, auto y) { return x != y ? x < y : byRow(); };
    switch (left.column()) {
        case CProbeTableModel::kTarget: return cmp(a.strTarget, b.strTarget);
        case CProbeTableModel::kGene: return cmp(a.strGene, b.strGene);
        // false before true puts unique probes ahead of group probes when ascending.
        case CProbeTableModel::kKind: return cmp(a.bGroup, b.bGroup);
        case CProbeTableModel::kStart: return cmp(a.iStart, b.iStart);
        case CProbeTableModel::kTm: return cmp(a.dTm, b.dTm);
        case CProbeTableModel::kGC: return cmp(a.dGcPercent, b.dGcPercent);
        case CProbeTableModel::kFreeEnergy: return cmp(a.dFreeEnergy, b.dFreeEnergy);
        case CProbeTableModel::kSimilarity: return cmp(a.dMaxSimilarity, b.dMaxSimilarity);
        case CProbeTableModel::kContMatch: return cmp(a.iMaxContMatch, b.iMaxContMatch);
        case CProbeTableModel::kTranscripts: return cmp(CoverageShare(a), CoverageShare(b));
        case CProbeTableModel::kSequence: return cmp(a.strSequence, b.strSequence);
        // Other columns order by row alone.
        default: return byRow();
    }
}

}  // namespace mirovel::ui
