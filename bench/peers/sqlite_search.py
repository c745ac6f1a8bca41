"""The peer of the search benchmark: SQLite scanning the same texts with LIKE '%word%' on every column.

Usage: sqlite_search.py ROWS QUERIES
  ROWS     one asset a line, its five column texts separated by tabs (UTF-8)
  QUERIES  one search a line: its keys separated by tabs, each "+key" (every match holds it in some
           column) or "-key" (no match holds it in any column)
Builds the in-memory table once, then reads search numbers (line numbers of QUERIES from 0), one a line,
from its standard input, and answers each with one line: "<number> <seconds of the query> <rows matched>".
Only the query is timed, not building the table; the benchmark asks between its own runs and keeps the
best time. Ends when its input ends.
"""

import sqlite3
import sys
import time

COLUMNS = ("c1", "c2", "c3", "c4", "c5")


def main():
    rows_path, queries_path = sys.argv[1], sys.argv[2]
    database = sqlite3.connect(":memory:")
    database.execute("CREATE TABLE assets (" + ", ".join(COLUMNS) + ")")
    with open(rows_path, encoding="utf-8") as rows:
        database.executemany(
            "INSERT INTO assets VALUES (?, ?, ?, ?, ?)",
            (line.rstrip("\n").split("\t") for line in rows),
        )
    database.commit()

    any_column = "(" + " OR ".join(column + " LIKE ?" for column in COLUMNS) + ")"
    with open(queries_path, encoding="utf-8") as queries:
        lines = [line.rstrip("\n") for line in queries]
    statements = []
    for line in lines:
        conditions, parameters = [], []
        for key in filter(None, line.split("\t")):
            conditions.append(any_column if key[0] == "+" else "NOT " + any_column)
            parameters += ["%" + key[1:] + "%"] * len(COLUMNS)
        statements.append(("SELECT rowid FROM assets WHERE " + (" AND ".join(conditions) or "0"), parameters))
    for request in sys.stdin:
        index = int(request)
        sql, parameters = statements[index]
        start = time.perf_counter()
        matched = len(database.execute(sql, parameters).fetchall())
        print(index, time.perf_counter() - start, matched, flush=True)


if __name__ == "__main__":
    main()
