// Edit history and the bench-level edit commands, without a window.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/documents.h"
#include "app/history.h"
#include "layout/layout_file.h"
#include "model/catalogue.h"
#include "ui/edit_commands.h"

namespace {

// Type numbers handed to createElement. The mirror serves as filler, while the lens is used where
// the generated names "Lens 1" and "Lens 2" are checked.
constexpr int kBiconvexLens = 9;
constexpr int kFlatMirror = 4;

// A state with a fresh history holding a bench of `count` flat mirrors.
AppState stateWithMirrors(int count) {
    Bench bench;
    for (int i = 0; i < count; i++) {
        Element m = createElement(kFlatMirror);
        // The mirrors stand at x 50, 75.4, 100.8 and so on. Several tests count on the first one
        // starting at exactly 50.
        m.x = 50 + 25.4 * i;
        m.y = 100;
        addElement(bench, m);
    }
    AppState app;
    // Adopting the bench writes the first history entry, so a test using this helper starts with
    // one entry at index 0.
    adoptBench(app, bench);
    return app;
}

}  // namespace

TEST(History, AdoptRestartsWithOneEntry) {
    // Each field gets a value that differs from the one expected after the second adoptBench, so a
    // field that is not reset shows up. The file name and status message must survive the call.
    AppState app = stateWithMirrors(2);
    app.selectedId = 1;
    app.placingType = 3;
    app.drag.mode = DragMode::Move;
    app.measure.state = MeasureState::Done;
    app.fitRequested = false;
    app.currentFile = "kept.gwl";
    app.statusMessage = "kept";
    adoptBench(app, Bench{});
    EXPECT_EQ(app.history.size(), 1u);
    EXPECT_EQ(app.historyIndex, 0);
    EXPECT_EQ(app.history[0], writeLayout(app.bench));
    EXPECT_EQ(app.selectedId, 0);
    EXPECT_EQ(app.placingType, -1);
    EXPECT_EQ(app.drag.mode, DragMode::None);
    EXPECT_EQ(app.measure.state, MeasureState::Idle);
    EXPECT_TRUE(app.fitRequested);
    EXPECT_EQ(app.currentFile, "kept.gwl");
    EXPECT_EQ(app.statusMessage, "kept");
}

TEST(History, PushRecordsOnlyChanges) {
    AppState app = stateWithMirrors(1);
    pushHistory(app);
    EXPECT_EQ(app.history.size(), 1u) << "an unchanged bench records nothing";
    app.selectedId = 1;
    app.inchUnits = false;
    pushHistory(app);
    EXPECT_EQ(app.history.size(), 1u) << "selection and units are not bench content";
    // A position is part of the written layout, so this change makes the bench differ from its
    // current entry and the push adds a second one.
    app.bench.elements[0].x += 1;
    pushHistory(app);
    EXPECT_EQ(app.history.size(), 2u);
    EXPECT_EQ(app.historyIndex, 1);
}

TEST(History, UndoRedoDoNothingAtTheEnds) {
    AppState app = stateWithMirrors(1);
    app.statusMessage = "before";
    // With a single entry, index 0 is both the oldest and the newest state, so neither direction
    // may move or touch the message.
    undo(app);
    EXPECT_EQ(app.historyIndex, 0);
    EXPECT_EQ(app.statusMessage, "before");
    redo(app);
    EXPECT_EQ(app.historyIndex, 0);
    EXPECT_EQ(app.statusMessage, "before");

    // Writing to the bench alone leaves the history as it is. Only the push after it gives undo a
    // state to come back from.
    app.bench.elements[0].x = 300;
    pushHistory(app);
    undo(app);
    EXPECT_DOUBLE_EQ(app.bench.elements[0].x, 50);
    EXPECT_EQ(app.statusMessage, "Undo");
    redo(app);
    EXPECT_DOUBLE_EQ(app.bench.elements[0].x, 300);
    EXPECT_EQ(app.statusMessage, "Redo");
    app.statusMessage = "newest";
    redo(app);
    EXPECT_EQ(app.statusMessage, "newest");
    EXPECT_EQ(app.historyIndex, 1);
}

TEST(History, CapKeepsTheNewest200) {
    AppState app = stateWithMirrors(1);
    // The adopted state plus 250 edits make 251 states. The cap of 200 drops the oldest 51,
    // numbers 0 to 50, and leaves 51 to 250. Each x is different, so no push is skipped as
    // unchanged.
    for (int i = 1; i <= 250; i++) {
        app.bench.elements[0].x = 50 + i;
        pushHistory(app);
    }
    ASSERT_EQ(app.history.size(), 200u);
    EXPECT_EQ(app.historyIndex, 199);
    int steps = 0;
    while (canUndo(app)) {
        undo(app);
        steps++;
    }
    // Going from index 199 down to 0 takes 199 steps, one fewer than the number of entries.
    EXPECT_EQ(steps, 199);
    // The oldest kept state is edit 51: the first 51 states were dropped.
    EXPECT_DOUBLE_EQ(app.bench.elements[0].x, 50 + 51);
}

TEST(History, EditAfterUndoDropsRedoStates) {
    AppState app = stateWithMirrors(1);
    app.bench.elements[0].x = 60;
    pushHistory(app);
    app.bench.elements[0].x = 70;
    pushHistory(app);
    undo(app);
    // The entries hold x 50, 60 and 70. After two undos the position is at 50 with two redo states
    // ahead.
    undo(app);
    pushHistory(app);  // the restored bench equals its entry: nothing recorded
    EXPECT_TRUE(canRedo(app));
    app.bench.elements[0].y = 10;
    // This push differs from the entry at index 0, so the states for 60 and 70 go and the new one
    // takes index 1. That leaves two entries.
    pushHistory(app);
    EXPECT_FALSE(canRedo(app));
    EXPECT_EQ(app.history.size(), 2u);
    // Nothing is left to redo, so the edited y of 10 must stay.
    redo(app);
    EXPECT_DOUBLE_EQ(app.bench.elements[0].y, 10);
}

TEST(History, DeleteAndUndoRestoresIdAndName) {
    AppState app = stateWithMirrors(3);
    // A copy, not a reference, because the deletion below removes the element from the vector.
    const Element second = app.bench.elements[1];
    app.selectedId = second.id;
    deleteSelected(app);
    EXPECT_EQ(app.statusMessage, "Deleted " + second.name);
    EXPECT_EQ(app.selectedId, 0);
    EXPECT_EQ(findElement(app.bench, second.id), nullptr);
    // Undo steps back from the current entry, so the deletion has to be in the history before it
    // can be reversed.
    pushHistory(app);
    undo(app);
    const Element* back = findElement(app.bench, second.id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name, second.name);
    EXPECT_EQ(app.bench.elements.size(), 3u);
    // Undo brings the element back but not its selection, which the deletion cleared.
    EXPECT_EQ(app.selectedId, 0);
}

TEST(History, UndoClearsSelectionOfVanishedElement) {
    AppState app = stateWithMirrors(1);
    Element& added = addElement(app.bench, createElement(kFlatMirror));
    app.selectedId = added.id;
    pushHistory(app);
    // Back to the bench with only mirror 1. Element 2 is gone, so a selection that still named it
    // would point at nothing.
    undo(app);
    EXPECT_EQ(app.selectedId, 0);
    // The freed id is handed out again by the next addition.
    EXPECT_EQ(addElement(app.bench, createElement(kFlatMirror)).id, 2);
}

TEST(History, DuplicateOfLockedLens) {
    Bench bench;
    Element lens = createElement(kBiconvexLens);
    lens.x = 200;
    lens.y = 150;
    lens.locked = true;
    const int32_t first = addElement(bench, lens).id;
    // The second lens differs in lock and position, and its only job is to occupy the name "Lens
    // 2". The copy must therefore take the next free number.
    lens.locked = false;
    lens.x = 400;
    addElement(bench, lens);
    AppState app;
    adoptBench(app, bench);
    ASSERT_EQ(app.bench.elements[0].name, "Lens 1");
    ASSERT_EQ(app.bench.elements[1].name, "Lens 2");

    app.selectedId = first;
    duplicateSelected(app);
    ASSERT_EQ(app.bench.elements.size(), 3u);
    // This reference points into the element vector, so nothing may be added to the bench while it
    // is in use.
    const Element& copy = app.bench.elements.back();
    EXPECT_EQ(copy.name, "Lens 3");
    EXPECT_FALSE(copy.locked);
    // The copy is shifted by 25.4 in both axes, from (200, 150) to (225.4, 124.6), so it does not
    // cover the original.
    EXPECT_DOUBLE_EQ(copy.x, 200 + 25.4);
    EXPECT_DOUBLE_EQ(copy.y, 150 - 25.4);
    EXPECT_EQ(app.selectedId, copy.id);
    EXPECT_NE(copy.id, first);
    EXPECT_EQ(app.statusMessage, "Duplicated");
    EXPECT_TRUE(app.bench.elements[0].locked) << "the original keeps its lock";
}

TEST(History, CommandsWithoutSelectionDoNothing) {
    AppState app = stateWithMirrors(2);
    // The two mirrors have ids 1 and 2. A nonzero id without an element must be treated like no
    // selection.
    app.selectedId = 99;
    app.statusMessage = "same";
    deleteSelected(app);
    duplicateSelected(app);
    EXPECT_EQ(app.bench.elements.size(), 2u);
    EXPECT_EQ(app.statusMessage, "same");
}

TEST(History, RemoveAllThenUndo) {
    AppState app = stateWithMirrors(3);
    app.selectedId = 2;
    // Emptying the bench must not rewind the id counter, unlike newBench, which starts again at 1.
    const int32_t nextId = app.bench.nextId;
    app.statusMessage = "same";
    removeAllElements(app);
    EXPECT_TRUE(app.bench.elements.empty());
    EXPECT_EQ(app.selectedId, 0);
    EXPECT_EQ(app.bench.nextId, nextId);
    EXPECT_EQ(app.statusMessage, "same");
    pushHistory(app);
    undo(app);
    EXPECT_EQ(app.bench.elements.size(), 3u);
}

TEST(History, NewBenchCannotBeUndone) {
    AppState app = stateWithMirrors(2);
    // A changed board width shows that newBench carries the board over. The push also gives the
    // history a second entry, so the canUndo check below proves that it was cleared.
    app.bench.boardWidth = 36;
    pushHistory(app);
    app.currentFile = "old.gwl";
    newBench(app);
    EXPECT_TRUE(app.bench.elements.empty());
    EXPECT_EQ(app.bench.boardWidth, 36);
    EXPECT_EQ(app.bench.nextId, 1);
    EXPECT_TRUE(app.currentFile.empty());
    EXPECT_EQ(app.statusMessage, "New empty bench");
    EXPECT_FALSE(canUndo(app));
    EXPECT_FALSE(canRedo(app));
}

TEST(History, AFullBenchTakesNoDuplicateAndUnreadableEntriesAreNotRestored) {
    Bench bench;
    // Fills the bench exactly to its limit, so one more element is already too many.
    for (size_t i = 0; i < kMaxBenchElements; i++) addElement(bench, createElement(kFlatMirror));
    AppState app;
    adoptBench(app, bench);
    app.selectedId = 1;
    duplicateSelected(app);
    EXPECT_EQ(app.bench.elements.size(), kMaxBenchElements);
    EXPECT_EQ(app.statusMessage, "A bench holds at most 5000 elements");

    // An entry the reader refuses leaves the bench and the position alone.
    app.history.insert(app.history.begin(), "not a layout");
    // The insertion moved the real entry from index 0 to 1, and the index has to follow it. Undo
    // then aims at index 0, the text that cannot be read.
    app.historyIndex = 1;
    app.statusMessage = "Ready";
    undo(app);
    EXPECT_EQ(app.historyIndex, 1);
    EXPECT_EQ(app.bench.elements.size(), kMaxBenchElements);
    EXPECT_EQ(app.statusMessage, "Ready");
}
