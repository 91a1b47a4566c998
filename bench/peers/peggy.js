// Peer 4: peggy. Compiles arith.peggy (beside this file) with
// peggy.generate on every run, then parses the file into a tree of objects.
// Run from the folder where peggy is installed (compare-peers.sh copies
// this file and the grammar into build/peers/, next to node_modules).
//   node peggy.js [--dump] FILE
// Exit status: 0 parsed, 1 syntax error, 2 usage or unreadable file.
"use strict";

const fs = require("fs");
const path = require("path");
const peggy = require("peggy");

// The tree in prefix form, "(+ 1 (* 2 3))", as the other peers write it.
// An explicit stack: a long sum is a left spine as deep as it has terms.
function dumpTree(root) {
  const parts = [];
  const stack = [root];
  while (stack.length > 0) {
    const item = stack.pop();
    if (typeof item === "string") {
      parts.push(item);
    } else if (item.op === undefined) {
      parts.push(item.text);
    } else {
      stack.push(")", item.right, " ", item.left, "(" + item.op + " ");
    }
  }
  return parts.join("") + "\n";
}

function main(args) {
  const dump = args.includes("--dump");
  const files = args.filter((arg) => arg !== "--dump");
  if (files.length !== 1 || files[0].startsWith("-")) {
    process.stderr.write("usage: node peggy.js [--dump] FILE\n");
    return 2;
  }
  let text;
  try {
    text = fs.readFileSync(files[0], "utf8");
  } catch (e) {
    process.stderr.write(`${files[0]}: ${e.message}\n`);
    return 2;
  }
  const grammar = fs.readFileSync(path.join(__dirname, "arith.peggy"), "utf8");
  const parser = peggy.generate(grammar);
  let tree;
  try {
    tree = parser.parse(text);
  } catch (e) {
    if (e instanceof parser.SyntaxError) {
      process.stderr.write(`syntax error at offset ${e.location.start.offset}: ${e.message}\n`);
      return 1;
    }
    // Parentheses are the only recursion; too deep a nesting ends here.
    if (e instanceof RangeError) {
      process.stderr.write("syntax error: too many nested parentheses\n");
      return 1;
    }
    throw e;
  }
  if (dump) process.stdout.write(dumpTree(tree));
  return 0;
}

process.exitCode = main(process.argv.slice(2));
