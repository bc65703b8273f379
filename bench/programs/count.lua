-- Counting loop: a while loop that adds 1 to a local thirty million times.
local i = 0
while i < 30000000 do
    i = i + 1
end
print(i)
