// Cost of undo history: one step (an edited value, or a frame deleted from
// the middle of an animation and put back) and one undo, on the pixel-heavy
// document (about 100 MB), on a document of 2,000 subframes and on the
// structure-heavy one (200,000 subframes). The references, measured in the
// same run, are what a step would cost without sharing: a snapshot sharing
// nothing (every record copied, pixels shared), and a deep copy of the whole
// document.
//
// Finding out whether a script changed the document (after each deferred
// call): record() on an unchanged document, which compares change counts,
// against the walk over the document it replaces (the same record() once
// the count says something may have changed).
//
// Besides time, each step benchmark reports the heap it keeps per step
// (heap_per_step: malloc's count before and after 50 steps) and the
// history's own estimate (history_per_step), both in bytes.
//
//   history_bench [benchmark flags]
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <functional>
#include <string>

#include "bench_documents.h"
#include "model/document_history.h"

namespace {

using namespace qorl;

Sprite documents[3];
const char* const kNames[3] = {"pixel_heavy", "2000_subframes", "structure_heavy"};

size_t heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

Value& subframeValue(Sprite& s, size_t a, const char* key) {
  List& anims = s.animations();
  Value& frame = anims[a % anims.size()].asList()[0];
  return recordField(recordField(frame, "subframes").asList()[0], key);
}

// Steps of one kind; `change(i)` makes the i-th.
void measureSteps(benchmark::State& state, const std::function<void(Sprite&, int64_t)>& change) {
  Sprite& doc = documents[state.range(0)];
  state.SetLabel(kNames[state.range(0)]);
  DocumentHistory history;
  history.reset(doc);

  // Memory kept per step, before the history's step limit is reached.
  constexpr int kSteps = 50;
  const size_t heapBefore = heapInUse();
  for (int i = 0; i < kSteps; ++i) {
    history.begin(doc, "step");
    change(doc, i);
    history.end(doc);
  }
  state.counters["heap_per_step"] = static_cast<double>(heapInUse() - heapBefore) / kSteps;
  state.counters["history_per_step"] = static_cast<double>(history.stepBytes()) / kSteps;

  int64_t i = kSteps;
  for (auto _ : state) {
    history.begin(doc, "step");
    change(doc, i++);
    benchmark::DoNotOptimize(history.end(doc));
  }
  while (history.canUndo()) history.undo(doc);
}

void BM_step_edit_value(benchmark::State& state) {
  // Values never stored before, so that every step is a change whatever
  // earlier runs left in the document.
  static int64_t serial = 1000000;
  measureSteps(state, [](Sprite& s, int64_t i) {
    subframeValue(s, static_cast<size_t>(i) * 7, "x") = Value(serial++);
  });
}

// Deletes the middle frame of an animation, or puts it back.
void BM_step_delete_frame(benchmark::State& state) {
  Value removed;
  measureSteps(state, [&removed](Sprite& s, int64_t i) {
    List& frames = s.animations()[s.animations().size() / 2].asList();
    const auto middle = frames.begin() + static_cast<long>(frames.size() / 2);
    if (i % 2 == 0) {
      removed = *middle;
      frames.erase(middle);
    } else {
      frames.insert(middle, removed);
    }
  });
}

// One undo and one redo of an edited value: two restores per iteration.
void BM_undo_redo(benchmark::State& state) {
  Sprite& doc = documents[state.range(0)];
  state.SetLabel(kNames[state.range(0)]);
  DocumentHistory history;
  history.reset(doc);
  history.begin(doc, "edit");
  subframeValue(doc, 3, "y") = Value(1234);
  history.end(doc);
  for (auto _ : state) {
    history.undo(doc);
    history.redo(doc);
  }
  history.undo(doc);
  state.SetItemsProcessed(state.iterations() * 2);
}

// A snapshot that shares nothing with an earlier one: new containers for
// every record, pixels shared.
// record() after code that changed nothing: one comparison of counts.
void BM_record_unchanged(benchmark::State& state) {
  Sprite& doc = documents[state.range(0)];
  state.SetLabel(kNames[state.range(0)]);
  DocumentHistory history;
  history.reset(doc);
  for (auto _ : state) benchmark::DoNotOptimize(history.record(doc, "Change"));
}

// The reference: the same record() walking the document, as it must when
// the count moved (here on another document) without this one changing.
void BM_reference_record_by_walk(benchmark::State& state) {
  Sprite& doc = documents[state.range(0)];
  state.SetLabel(kNames[state.range(0)]);
  DocumentHistory history;
  history.reset(doc);
  for (auto _ : state) {
    noteChange();
    benchmark::DoNotOptimize(history.record(doc, "Change"));
  }
}

void BM_reference_copy_records(benchmark::State& state) {
  Sprite& doc = documents[state.range(0)];
  state.SetLabel(kNames[state.range(0)]);
  for (auto _ : state) benchmark::DoNotOptimize(DocumentSnapshot::capture(doc, DocumentSnapshot()));
}

void BM_reference_copy_everything(benchmark::State& state) {
  Sprite& doc = documents[state.range(0)];
  state.SetLabel(kNames[state.range(0)]);
  for (auto _ : state) benchmark::DoNotOptimize(Value(doc.attributesPtr()).deepCopy());
}

void documentArgs(benchmark::internal::Benchmark* b) {
  b->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_step_edit_value)->Apply(documentArgs);
BENCHMARK(BM_step_delete_frame)->Apply(documentArgs);
BENCHMARK(BM_undo_redo)->Apply(documentArgs);
BENCHMARK(BM_record_unchanged)->Apply(documentArgs);
BENCHMARK(BM_reference_record_by_walk)->Apply(documentArgs);
BENCHMARK(BM_reference_copy_records)->Apply(documentArgs);
BENCHMARK(BM_reference_copy_everything)->Apply(documentArgs);

}  // namespace

int main(int argc, char** argv) {
  documents[0] = bench::pixelHeavySprite();
  documents[1] = bench::twoThousandSubframesSprite();
  documents[2] = bench::structureHeavySprite();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
