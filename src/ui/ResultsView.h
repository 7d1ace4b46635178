// The results view, shown when a run completes and for a report opened with File > Open
// Report...: tabs with the summary and parameters, the probe table (sortable, filtered by gene
// name) over the map of the selected probe's gene, the Tm and GC histograms, and the genes without
// probes with the audit's limiting stage.
#pragma once

#include <QWidget>

#include "ui/ResultsData.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTextBrowser;
class QStandardItemModel;
class QSortFilterProxyModel;

namespace mirovel::ui {

class CGeneMapWidget;
class CHistogramWidget;
class CProbeFilterModel;
class CProbeTableModel;

class CResultsView : public QWidget {
    Q_OBJECT
public:
    explicit CResultsView(QWidget* parent = nullptr);

    void SetResults(ResultsPtr results);
    const ResultsPtr& Results() const;

    // Its widgets and models, for the window's commands and the tests.
    QTabWidget* Tabs() const { return tabs; }
    QTableView* ProbeTable() const { return probeTable; }
    CProbeTableModel* ProbeModel() const { return probeModel; }
    CProbeFilterModel* ProbeFilter() const { return probeFilter; }
    QLineEdit* FilterEdit() const { return filterEdit; }
    CGeneMapWidget* GeneMap() const { return geneMap; }
    CHistogramWidget* TmHistogram() const { return tmHistogram; }
    CHistogramWidget* GcHistogram() const { return gcHistogram; }
    QTableView* WithoutTable() const { return withoutTable; }
    QLabel* AuditNote() const { return auditNote; }
    QTextBrowser* SummaryText() const { return summaryText; }
    QPushButton* ExportButton() const { return exportButton; }

    // Shows gene strGene in the map, with the probe of source row iSelectedRow marked (-1: none).
    void ShowGene(const std::string& strGene, int iSelectedRow);

signals:
    void exportRequested();

private:
    void OnCurrentRowChanged();
    void FillSummary();
    void FillHistograms();
    void FillWithout();

    QTabWidget* tabs = nullptr;
    QTextBrowser* summaryText = nullptr;
    CProbeTableModel* probeModel = nullptr;
    CProbeFilterModel* probeFilter = nullptr;
    QTableView* probeTable = nullptr;
    QLineEdit* filterEdit = nullptr;
    QLabel* rowCountLabel = nullptr;
    QPushButton* exportButton = nullptr;
    CGeneMapWidget* geneMap = nullptr;
    CHistogramWidget* tmHistogram = nullptr;
    CHistogramWidget* gcHistogram = nullptr;
    QLabel* auditNote = nullptr;
    QTableView* withoutTable = nullptr;
    QStandardItemModel* withoutModel = nullptr;
    QSortFilterProxyModel* withoutSort = nullptr;
};

}  // namespace mirovel::ui
