// Runs the receiver's zap page scripts with a minimal stand-in for the browser
// and prints, one per line, what the page does when a user works it.
// Usage: node zap_page_harness.js <folder with body.html and the scripts> <action>...
// Actions: pick:<channel index>, bouquet:<bouquet index>, next, prev, timers.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const folder = process.argv[2];
const say = (line) => process.stdout.write(line + '\n');

function Option(text, value) {
    this.text = text;
    this.value = value;
}
const list = () => ({options: [], selectedIndex: -1});
const form = {bouquet: list(), channel: list()};
const frame = {};
Object.defineProperty(frame, 'src', {set: (v) => say('frame ' + v)});
const timers = [];
const documentStandIn = {
    title: '',
    forms: {channelselector: form},
    getElementsByName: (name) => (name === 'vlccmd' ? [frame] : []),
};
Object.defineProperty(documentStandIn, 'location', {set: (v) => say('location ' + v), get: () => '/body'});

const context = {
    Option,
    document: documentStandIn,
    setTimeout: (code, ms) => timers.push([code, ms]),
};
context.parent = context; // the page stands alone: it is its own parent
context.window = context;
vm.createContext(context);

const page = fs.readFileSync(path.join(folder, 'body.html'), 'utf8');
for (const m of page.matchAll(/<script(?: src="([^"]*)")?>([\s\S]*?)<\/script>/g)) {
    const code = m[1] ? fs.readFileSync(path.join(folder, m[1]), 'utf8') : m[2];
    vm.runInContext(code, context, {filename: m[1] || 'inline'});
}
say('title ' + documentStandIn.title);

for (const action of process.argv.slice(3)) {
    const [name, arg] = action.split(':');
    if (name === 'pick') {
        form.channel.selectedIndex = Number(arg);
        vm.runInContext('channelChange()', context);
    } else if (name === 'bouquet') {
        form.bouquet.selectedIndex = Number(arg);
        vm.runInContext('bouquetChange()', context);
        say('channels ' + form.channel.options.map((o) => o.text).join('|'));
    } else if (name === 'next' || name === 'prev') {
        vm.runInContext(name + 'Channel()', context);
    } else if (name === 'timers') {
        for (const [code, ms] of timers.splice(0)) {
            try {
                vm.runInContext(code, context);
                say('timer ' + ms + ' ' + code + ' ran');
            } catch (e) {
                say('timer ' + ms + ' ' + code + ' ' + e.name);
            }
        }
    }
}
