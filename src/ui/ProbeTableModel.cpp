#include "ui/ProbeTableModel.h"

namespace mirovel::ui {

CProbeTableModel::CProbeTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void CProbeTableModel::SetResults(ResultsPtr newResults) {
    beginResetModel();
    results = std::move(newResults);
    endResetModel();
}

int CProbeTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !results ? 0 : static_cast<int>(results->report.vProbes.size());
}

int CProbeTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant CProbeTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !results) return QVariant();
    const ReportProbe& p = Probe(index.row());
    if (role == Qt::TextAlignmentRole) {
        const int c = index.column();
        return c == kTarget || c == kGene || c == kKind || c == kSequence ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                                         : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role == Qt::ToolTipRole && index.column() == kKind && p.bGroup)
        return QStringLiteral("Group probe: similarity, free energy and contiguous match towards the closest gene "
                              "outside the group");
    if (role != Qt::DisplayRole) return QVariant();
    switch (index.column()) {
        case kTarget: return QString::fromStdString(p.strTarget);
        case kGene: return QString::fromStdString(p.strGene);
        case kKind: return p.bGroup ? QStringLiteral("group") : QStringLiteral("unique");
        case kStart: return p.iStart;
        case kTm: return p.iTm;
        case kGC: return p.iGC;
        case kFreeEnergy: return QString::number(p.dFreeEnergy, 'f', 2);
        case kSimilarity: return QString::number(p.dSimilarity, 'f', 2);
        case kContMatch: return p.iContMatch;
        case kSequence:
            // The oligo as the probe files write it: antisense, with the added sequences.
            return QString::fromStdString(results->oligoForm.IsPlain() ? p.strSequence
                                                                       : OligoText(p.strSequence, results->oligoForm));
        default: return QVariant();
    }
}

QVariant CProbeTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Vertical) return section + 1;
    static const char* const kNames[kColumns] = {"Gene / group", "Gene", "Kind", "Start", "Tm", "GC %",
                                                 "Free energy", "Similarity", "Cont. match", "Sequence"};
    return section >= 0 && section < kColumns ? QString::fromLatin1(kNames[section]) : QVariant();
}

CProbeFilterModel::CProbeFilterModel(CProbeTableModel* sourceModel, QObject* parent)
    : QSortFilterProxyModel(parent), source(sourceModel) {
    setSourceModel(sourceModel);
}

void CProbeFilterModel::SetNameFilter(const QString& strText) {
    strFilter = strText.trimmed();
    invalidateFilter();
}

bool CProbeFilterModel::filterAcceptsRow(int iSourceRow, const QModelIndex&) const {
    if (strFilter.isEmpty()) return true;
    const ReportProbe& p = source->Probe(iSourceRow);
    return QString::fromStdString(p.strTarget).contains(strFilter, Qt::CaseInsensitive) ||
           QString::fromStdString(p.strGene).contains(strFilter, Qt::CaseInsensitive);
}

bool CProbeFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const ReportProbe& a = source->Probe(left.row());
    const ReportProbe& b = source->Probe(right.row());
    // Equal values keep the report order: the row number decides last.
    const auto byRow = [&] { return left.row() < right.row(); };
    const auto cmp = [&](auto x, auto y) { return x != y ? x < y : byRow(); };
    switch (left.column()) {
        case CProbeTableModel::kTarget: return cmp(a.strTarget, b.strTarget);
        case CProbeTableModel::kGene: return cmp(a.strGene, b.strGene);
        case CProbeTableModel::kKind: return cmp(a.bGroup, b.bGroup);
        case CProbeTableModel::kStart: return cmp(a.iStart, b.iStart);
        case CProbeTableModel::kTm: return cmp(a.iTm, b.iTm);
        case CProbeTableModel::kGC: return cmp(a.iGC, b.iGC);
        case CProbeTableModel::kFreeEnergy: return cmp(a.dFreeEnergy, b.dFreeEnergy);
        case CProbeTableModel::kSimilarity: return cmp(a.dSimilarity, b.dSimilarity);
        case CProbeTableModel::kContMatch: return cmp(a.iContMatch, b.iContMatch);
        case CProbeTableModel::kSequence: return cmp(a.strSequence, b.strSequence);
        default: return byRow();
    }
}

}  // namespace mirovel::ui
