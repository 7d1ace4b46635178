// Helpers of the desktop application tests: a message hook that records instead of blocking, and
// a way to act on the next modal dialog from inside its event loop.
#pragma once

#include <cstring>

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/MessageHook.h"

namespace mirovel::ui::test {

struct CMessageLog {
    QStringList vMessages;
    MessageHook Hook() {
        return [this](QWidget*, const QString& text) { vMessages.push_back(text); };
    }
};

// Runs fn on the active modal widget once one is up (polled every 10 ms, for at most 5 s; on
// timeout every top-level dialog is rejected so a test can never hang).
inline void WhenModal(std::function<void(QWidget*)> fn) {
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [fn, tries, poll] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            fn(modal);
            *poll = nullptr;  // break the self-reference
            return;
        }
        if (++*tries > 500) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isModal()) w->close();
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

}  // namespace mirovel::ui::test

#include "core/DesignParams.h"

namespace mirovel::ui::test {

// Names of the members that differ (empty when every parameter is equal).
inline QStringList DiffParams(const DesignParams& a, const DesignParams& b) {
    QStringList diff;
#define MIROVEL_CMP(m) \
    if (a.m != b.m) diff << QStringLiteral(#m);
    MIROVEL_CMP(iWordLength) MIROVEL_CMP(iContMatchLimit) MIROVEL_CMP(iMinGroupSimilarity)
    MIROVEL_CMP(dMaxSimilarity) MIROVEL_CMP(iSelfContMatchCopy) MIROVEL_CMP(dMinFreeEnergy)
    MIROVEL_CMP(dGroupMaxMinFreeEnergy) MIROVEL_CMP(bOptimal) MIROVEL_CMP(bClusterGroups)
    MIROVEL_CMP(iGroupMinMaxContMatch) MIROVEL_CMP(iProbeLength) MIROVEL_CMP(dMaxSingleBase) MIROVEL_CMP(dMaxGC)
    MIROVEL_CMP(dMinGC) MIROVEL_CMP(iSelfContMatch) MIROVEL_CMP(bAllSequences) MIROVEL_CMP(iFirstSequence)
    MIROVEL_CMP(iLastSequence) MIROVEL_CMP(iMaxProbeSimilarity) MIROVEL_CMP(dTmRange) MIROVEL_CMP(dMinTm)
    MIROVEL_CMP(dMaxTm) MIROVEL_CMP(bTmBestRange) MIROVEL_CMP(iSortOrder) MIROVEL_CMP(iMaxProbesPerTarget)
    MIROVEL_CMP(bCombinedScore) MIROVEL_CMP(dScoreFair) MIROVEL_CMP(dScoreGood) MIROVEL_CMP(iContMatchGood)
    MIROVEL_CMP(iContMatchBest) MIROVEL_CMP(iSimilarityGood) MIROVEL_CMP(iSimilarityBest)
    MIROVEL_CMP(dFreeEnergyGood) MIROVEL_CMP(iFreeEnergyBest) MIROVEL_CMP(iDistanceGood) MIROVEL_CMP(iDistanceBest)
    MIROVEL_CMP(dFreeEnergyWeight) MIROVEL_CMP(dContMatchWeight) MIROVEL_CMP(dSimilarityWeight)
    MIROVEL_CMP(dDistanceWeight) MIROVEL_CMP(bScoreAverage) MIROVEL_CMP(dScoreBest)
    MIROVEL_CMP(dSodium) MIROVEL_CMP(dMagnesium) MIROVEL_CMP(dFormamide) MIROVEL_CMP(dProbeConc)
    MIROVEL_CMP(dTargetConc) MIROVEL_CMP(bHybConditions) MIROVEL_CMP(bAntisense)
#undef MIROVEL_CMP
    if (std::strcmp(a.szProbePrefix, b.szProbePrefix) != 0) diff << QStringLiteral("szProbePrefix");
    if (std::strcmp(a.szProbeSuffix, b.szProbeSuffix) != 0) diff << QStringLiteral("szProbeSuffix");
    return diff;
}

}  // namespace mirovel::ui::test
