// The fixed SQLite database behind the TamarindSQLite data source (odbc_environment.h). Tests
// read it; a test that writes makes its own database (ScopedSqliteDataSource).
//
// Contents:
//   Customers (4 rows): CustomerId INTEGER PRIMARY KEY, Name VARCHAR(40) NOT NULL,
//     City VARCHAR(30) (NULL for CustomerId 3), Credit NUMERIC(10,2) (NULL for 2; 1250.5, 0,
//     -20.25). Index CustomersByCity on City. Name of CustomerId 4 holds a quote: Dogwood's.
//   "Order Lines" (4 rows, a space in the name): LineId INTEGER PRIMARY KEY,
//     CustomerId INTEGER NOT NULL, Quantity NUMERIC, Price REAL, Ordered DATE,
//     Shipped TIMESTAMP, Note TEXT, Picture BLOB.
//     Line 1: 3, 9.99, 2023-01-15, 2023-01-16 08:30:00, "first order", a 58-byte 1x1 24-bit
//             bitmap file ("BM" header).
//     Line 2: 1, 120.0, 2023-02-01, NULL, a 3000-character note ("0123456789" 300 times),
//             NULL picture.
//     Line 3: 12, 0.5, 2023-02-28, 2023-03-01 17:45:30, NULL note, 3-byte picture 00 FF 00.
//     Line 4: customer 4, every other column NULL except an empty note.
//   "Leeds Customers": a view of CustomerId and Name of the Leeds customers (1 and 4).
//   EmptyTable: Id INTEGER PRIMARY KEY, Label VARCHAR(10); no rows.
#ifndef TAMARIND_TESTS_SUPPORT_FIXTURE_DATABASE_H_
#define TAMARIND_TESTS_SUPPORT_FIXTURE_DATABASE_H_

namespace tamarind::testing {

// The SQL script that creates the database (SQLite dialect, several statements).
const char* FixtureDatabaseSql();

}  // namespace tamarind::testing

#endif  // TAMARIND_TESTS_SUPPORT_FIXTURE_DATABASE_H_
