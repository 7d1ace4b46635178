// The two drawings of the results view, painted with QPainter: the map of one gene with its
// probes as marks at their positions, and a histogram with a marked window.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace mirovel::ui {

// One gene as a line from base 1 to its length, its unique probes as marks above the line and the
// group probes cut from it as marks below, stacked where they overlap; the selected probe stands
// out. An unknown length (an opened report without its gene file) draws the line to the last
// probe's end and says so.
class CGeneMapWidget : public QWidget {
    Q_OBJECT
public:
    struct Mark {
        int iStart = 0;  // 1-based
        int iLength = 0;
        bool bGroup = false;
        bool bSelected = false;
    };
    explicit CGeneMapWidget(QWidget* parent = nullptr);
    void SetGene(const QString& strGene, std::uint64_t iLength, std::vector<Mark> vMarks);
    void Clear();
    const QString& Gene() const { return strGene; }
    const std::vector<Mark>& Marks() const { return vMarks; }
    QSize sizeHint() const override { return QSize(600, 200); }
    QSize minimumSizeHint() const override { return QSize(300, 140); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString strGene;
    std::uint64_t iLength = 0;
    std::vector<Mark> vMarks;
};

// Counts of whole-number values in bins of iBinWidth, bars with a count axis, and the window
// [dLow, dHigh] shaded with its name.
class CHistogramWidget : public QWidget {
    Q_OBJECT
public:
    explicit CHistogramWidget(QWidget* parent = nullptr);
    void SetData(const QString& strTitle, const QString& strUnit, std::vector<int> vValues, int iBinWidth);
    void SetWindow(double dLow, double dHigh, const QString& strName);
    void ClearWindow() { bWindow = false; update(); }
    // The bins drawn: first value of each bin and its count (counted once, when the data is set).
    const std::vector<std::pair<int, int>>& Bins() const { return vBins; }
    QSize sizeHint() const override { return QSize(420, 260); }
    QSize minimumSizeHint() const override { return QSize(240, 160); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString strTitle, strUnit;
    std::size_t nValues = 0;
    std::vector<std::pair<int, int>> vBins;
    int iBinWidth = 1;
    bool bWindow = false;
    double dLow = 0, dHigh = 0;
    QString strWindow;
};

}  // namespace mirovel::ui
