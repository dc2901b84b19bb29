#include <benchmark/benchmark.h>

#include <string>

#include "TextTransform/SQLFormatter.h"

namespace {

using morvelt::transform::SQLFormatter;

constexpr std::size_t kInputBytes = 256 * 1024;

std::string repeatTo(const std::string& piece, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() + piece.size() <= bytes) out += piece;
  return out;
}

// 256 KiB of mixed statements: joins, sub-selects, CASE, comments, updates and inserts.
void BM_SQLLayout256KiB(benchmark::State& state) {
  const std::string sql = repeatTo(
      "select a.id, b.name as label, count(*) as n, case when a.x > 1 then 'big' else 'small' end\n"
      "from accounts a left join branches b on a.branch_id = b.id and b.active = true -- live only\n"
      "where a.created_at between '2024-01-01' and '2024-12-31' and a.id in (select id from vip)\n"
      "group by a.id, b.name having count(*) > 2 order by n desc limit 50;\n"
      "update t set a = 1, b = coalesce(c, 2) where id = 3;\n"
      "insert into log (k, v) values ('key', 42);\n",
      kInputBytes);
  for (auto _ : state) {
    auto out = SQLFormatter::format(sql);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sql.size()));
}
BENCHMARK(BM_SQLLayout256KiB)->Unit(benchmark::kMillisecond);

// The statement test on 256 KiB of prose that opens like a query and then reads as a sentence.
void BM_SQLStatementTestProse256KiB(benchmark::State& state) {
  const std::string prose = repeatTo(
      "Select the best option from the list, and when it rains, update me when you can. "
      "Delete nothing until the team has read every line of it; then we go home.\n",
      kInputBytes);
  for (auto _ : state) {
    auto out = SQLFormatter::format(prose);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(prose.size()));
}
BENCHMARK(BM_SQLStatementTestProse256KiB)->Unit(benchmark::kMillisecond);

}  // namespace
