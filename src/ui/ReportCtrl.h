#pragma once

// The device grid control: a tree view over ReportGridModel that implements the
// grid operations the device list model needs (IReportGrid), draws a watermark
// picture over its rows and paints group rows with a vertical gradient.
//
// It keeps the selection in the order the rows were selected (the commands act on
// devices in that order), and keeps selection, current row, top row and collapsed
// groups across every rebuild of its rows. While devices arrive the model inserts
// and removes rows instead of rebuilding them: Qt keeps the selection and the
// expanded groups then, and this control opens the new groups and keeps the current
// row on a device whose row moved.
//
// Threads: user-interface thread only.

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <QPixmap>
#include <QTreeView>

#include "ui/ReportGridModel.h"
#include "views/IReportGrid.h"

namespace orvane {

// The clipboard format under which devices are dragged from the grid.
inline constexpr const char* kMoveReportFormat = "MoveReport";

class ReportCtrl final : public QTreeView, public IReportGrid {
    Q_OBJECT
public:
    static constexpr int kControlId = 10000;

    explicit ReportCtrl(QWidget* parent = nullptr);
    ~ReportCtrl() override;

    ReportGridModel& Model() { return *model_; }
    const ReportGridModel& Model() const { return *model_; }

    // --- IReportGrid ---
    void AddRecord(ReportDeviceRecord* record) override { model_->AddRecord(record); }
    void RemoveRecord(ReportDeviceRecord* record) override;
    void RemoveAllRecords() override;
    void RecordChanged(ReportDeviceRecord* record) override { model_->RecordChanged(record); }
    void SetRecordHidden(ReportDeviceRecord* record, bool hidden) override { model_->SetRecordHidden(record, hidden); }
    void Populate() override { model_->Populate(); }
    std::vector<int> GroupOrder() const override { return model_->GroupOrder(); }
    void ClearGroupOrder() override { model_->ClearGroupOrder(); }
    void AddGroupColumn(int column) override { model_->AddGroupColumn(column); }
    void UnsortAndUngroup() override;
    int RowCount() const override { return model_->DisplayRowCount(); }
    ReportDeviceRecord* RecordOfRow(int row) const override { return model_->RecordOfRow(row); }
    bool IsGroupRow(int row) const override { return model_->IsGroupRow(row); }
    int FirstChildRow(int row) const override { return model_->FirstChildRow(row); }
    int RowOfRecord(const ReportDeviceRecord* record) const override { return model_->RowOfRecord(record); }
    int TopRowIndex() const override;
    void SetTopRowIndex(int row) override;
    std::vector<int> SelectedRows() const override;
    void ClearSelection() override;
    void SelectRow(int row) override;
    void DeselectRow(int row) override;
    bool IsColumnVisible(int column) const override;
    void SetColumnVisible(int column, bool visible) override;

    // --- sorting by a header click ---
    // Sorts by a column's text (-1: no sort order) and lays the rows out again.
    void SortByColumn(int column, bool ascending);
    int SortColumn() const { return model_->SortColumn(); }
    bool SortAscending() const { return model_->SortAscending(); }

    // --- watermark ---
    // Loads our watermark picture; its size is taken as 122 x 108 whatever it holds.
    bool LoadWatermark();
    void SetWatermarkMargins(int right, int bottom);
    // Constant opacity, 0 to 255.
    void SetWatermarkOpacity(int opacity);
    int WatermarkOpacity() const { return opacity_; }
    // Where the picture's top-left corner goes in a client area of `client` size;
    // none when the picture does not fit there with its margins.
    std::optional<QPoint> WatermarkOrigin(QSize client) const;
    // The client area the watermark is placed in (the control without its frame).
    QSize WatermarkClientSize() const { return contentsRect().size(); }

    // Where a group row's caption is drawn: across the row from its first column's
    // text to the right edge of the viewport (`row`: the row's rectangle).
    QRect GroupCaptionRect(const QRect& row) const;

    // The display row under a point of the viewport, -1 for none.
    int DisplayRowAt(const QPoint& viewportPoint) const;

signals:
    // The user changed the selection (not sent for changes made through IReportGrid).
    void SelectionChangedByUser();
    // A right click: the display row and column under it (-1 when missed).
    void CellRightClicked(int row, int column, const QPoint& globalPos);
    void HeaderRightClicked(const QPoint& globalPos);
    void RowDoubleClicked(int row);
    // A drag starts on a display row (-1 when it started on no row).
    void DragBegins(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    using RowRef = ReportGridModel::RowRef;

    void OnSelectionModelChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void OnSortIndicatorChanged(int section, Qt::SortOrder order);
    void CaptureViewState();
    void RestoreViewState();
    void BeginRowsChange();
    void EndRowsChange();
    void OpenNewGroups(const QModelIndex& parent, int first, int last);
    void ForgetSelected(const RowRef& ref);
    void ScrollToTop(const QModelIndex& index);

    // While set, selection changes come from this class and are not the user's.
    class ProgrammaticChange;
    int programmatic_ = 0;

    ReportGridModel* model_;
    std::vector<RowRef> selectionOrder_;
    std::unordered_set<std::string> collapsedGroups_;
    // Captured before a rebuild of the rows, restored after it.
    struct ViewState {
        std::optional<RowRef> top;
        std::optional<RowRef> current;
        int horizontal = 0;
    };
    ViewState saved_;
    // The current row while the model moves rows (RowsAboutToChange to RowsChanged).
    std::optional<RowRef> movingCurrent_;

    QPixmap watermark_;
    int watermarkWidth_ = 0;
    int watermarkHeight_ = 0;
    int opacity_ = 255;
    int rightMargin_ = 0;
    int bottomMargin_ = 0;

    QPoint pressPos_;
};

}  // namespace orvane
